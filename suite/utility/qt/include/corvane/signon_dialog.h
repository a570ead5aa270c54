// The sign-on dialog of the Qt presenter: a user name and a password typed without echo.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace corvane {

class SignOnDialog final : public QDialog {
    Q_OBJECT
  public:
    // Object names of the fields, for tests and accessibility tools.
    static constexpr const char* kUserNameField = "userName";
    static constexpr const char* kPasswordField = "password";

    explicit SignOnDialog(QWidget* parent);
    ~SignOnDialog() override;

    std::string userName() const;
    std::string password() const;

  private:
    QLineEdit* userName_;
    QLineEdit* password_;
};

}  // namespace corvane
