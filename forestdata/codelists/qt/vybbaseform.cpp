/*
 * Builds and runs the modal login dialog over a logic object that the caller owns. The constructor
 * copies the logic's three texts into the edits, and only the OK click copies them back, so a
 * cancelled run leaves the caller's texts as they were. The outcome travels in the logic's Result:
 * ShowVybBase has it cleared, a button handler sets it, and ShowVybBase returns it.
 */
#include "forestdata/codelists/qt/vybbaseform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forestdata/codelists/tables/orazaz.h"
#include "platform/ui.h"

namespace sulka {

namespace {
QLineEdit* Edit(const std::string& text, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setFrame(false);
  QFont f = e->font();
  f.setBold(true);
  e->setFont(f);
  return e;
}
}  // namespace

TFVybBaseForm::TFVybBaseForm(TFVybBase& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setWindowTitle(QString::fromUtf8(TFVybBase::kCaption.data(), static_cast<int>(TFVybBase::kCaption.size())));
  alias_ = Edit(logic.EAlias, this);
  alias_->setObjectName("EAlias");
  userName_ = Edit(logic.EUserName, this);
  userName_->setObjectName("EUserName");
  password_ = Edit(logic.EPassword, this);
  password_->setObjectName("EPassword");
  password_->setEchoMode(QLineEdit::Password);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("ButOK");
  ok_->setDefault(true);
  storno_ = new QPushButton("Storno", this);
  storno_->setObjectName("ButStorno");

  auto* form = new QFormLayout();
  form->addRow("ALIAS :", alias_);
  form->addRow("USER NAME :", userName_);
  form->addRow("PASSWORD :", password_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(storno_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // The edits are copied before accept() ends the exec() loop, so the code after that loop finds
  // the logic already filled.
  connect(ok_, &QPushButton::clicked, this, [this] {
    logic_.EAlias = alias_->text().toStdString();
    logic_.EUserName = userName_->text().toStdString();
    logic_.EPassword = password_->text().toStdString();
    logic_.ButOKClick();
    accept();
  });
  // reject() also emits rejected, so ButStornoClick runs twice on this path; it only clears two
  // flags, and the second call changes nothing.
  connect(storno_, &QPushButton::clicked, this, [this] {
    logic_.ButStornoClick();
    reject();
  });
  // Closing the window is "Storno".
  connect(this, &QDialog::rejected, this, [this] { logic_.ButStornoClick(); });
}

bool ShowVybBase(TFVybBase& logic, QWidget* parent) {
  // Clears the Result of an earlier run before the form can be answered.
  logic.Show();
  TFVybBaseForm form(logic, parent);
  NestedMessageRun nested;
  form.exec();
  return logic.Result;
}

}  // namespace sulka

#include "moc_vybbaseform.cpp"
