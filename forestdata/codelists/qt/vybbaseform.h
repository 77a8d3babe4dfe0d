#pragma once
// The login form of the state forests' plan database: an alias, a user
// name and a password (shown masked). The logic is TFVybBase: the form
// fills its edits from it and gives them back when the user confirms.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace sulka {

class TFVybBase;

class TFVybBaseForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFVybBaseForm(TFVybBase& logic, QWidget* parent = nullptr);
  QLineEdit* EAlias() const { return alias_; }
  QLineEdit* EUserName() const { return userName_; }
  QLineEdit* EPassword() const { return password_; }
  QPushButton* ButOK() const { return ok_; }
  QPushButton* ButStorno() const { return storno_; }

 private:
  TFVybBase& logic_;
  QLineEdit* alias_;
  QLineEdit* userName_;
  QLineEdit* password_;
  QPushButton* ok_;
  QPushButton* storno_;
};

// Shows the form modally; true when the user confirmed with "OK" (the
// logic then holds the three texts).
bool ShowVybBase(TFVybBase& logic, QWidget* parent = nullptr);

}  // namespace sulka
