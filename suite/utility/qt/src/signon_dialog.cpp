// The sign-on dialog: two fields and OK/Cancel; checking the answer is the presenter's job.
#include "corvane/signon_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace corvane {

SignOnDialog::SignOnDialog(QWidget* parent)
    : QDialog(parent),
      userName_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      checking_(new QLabel(tr("Checking the user name and password..."), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(tr("Sign On"));
    setModal(true);
    userName_->setObjectName(kUserNameField);
    userName_->setMaxLength(64);
    password_->setObjectName(kPasswordField);
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText);
    checking_->setObjectName(kCheckingLine);
    checking_->hide();

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(tr("&User name:"), userName_);
    form->addRow(tr("&Password:"), password_);
    form->addRow(checking_);
    form->addRow(buttons_);
    userName_->setFocus();
}

// The password leaves no copy in the field once the dialog is gone.
SignOnDialog::~SignOnDialog() {
    password_->clear();
}

std::string SignOnDialog::userName() const {
    return userName_->text().toStdString();
}

std::string SignOnDialog::password() const {
    return password_->text().toStdString();
}

void SignOnDialog::ShowChecking() {
    password_->clear();  // taken already: no copy waits in the field
    userName_->setEnabled(false);
    password_->setEnabled(false);
    buttons_->setEnabled(false);
    checking_->show();
    // Not modal: nothing is asked now, and input waits anyway while the check runs.
    setWindowModality(Qt::NonModal);
    show();
}

void SignOnDialog::reject() {
    if (checking_->isHidden()) {
        QDialog::reject();
    }
}

}  // namespace corvane
