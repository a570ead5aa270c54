// The sign-on dialog of the Qt presenter: a user name and a password typed without echo, and
// a line that says the answer is being checked while it is.
#pragma once

#include <QDialog>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace corvane {

class SignOnDialog final : public QDialog {
    Q_OBJECT
  public:
    // Object names of the fields and of the checking line, for tests and accessibility tools.
    static constexpr const char* kUserNameField = "userName";
    static constexpr const char* kPasswordField = "password";
    static constexpr const char* kCheckingLine = "checking";

    explicit SignOnDialog(QWidget* parent);
    ~SignOnDialog() override;

    std::string userName() const;
    std::string password() const;

    // Shows the dialog again, not modal, with its fields and buttons disabled
    // and the checking line shown: the window stays up for the check and a failure's wait.
    void ShowChecking();

    // Nothing closes the dialog while it checks.
    void reject() override;

  private:
    QLineEdit* userName_;
    QLineEdit* password_;
    QLabel* checking_;
    QDialogButtonBox* buttons_;
};

}  // namespace corvane
