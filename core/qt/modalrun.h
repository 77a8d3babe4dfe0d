#pragma once
// Our forms run modally without QDialog: shown application-modal, they keep
// the program's events going in a loop of their own until they close.

#include <QEventLoop>
#include <QObject>

#include "platform/ui.h"

namespace sulka {

// Shows `form` application-modal and returns once it has closed. The form
// sets `closed` and emits its Closed() signal from its close event; a form
// that closed while being shown returns at once.
template <class Form>
void ShowModalUntilClosed(Form* form, const bool& closed) {
  form->setWindowModality(Qt::ApplicationModal);
  form->show();
  if (closed) return;
  QEventLoop loop;
  QObject::connect(form, &Form::Closed, &loop, &QEventLoop::quit);
  NestedMessageRun nested;
  loop.exec();
}

}  // namespace sulka
