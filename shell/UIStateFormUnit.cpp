/*
 * The constructors only pass the owner and window flags to the Qt base class.
 */
#include "shell/UIStateFormUnit.h"

TUIStateForm::TUIStateForm(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags) {}

TUIStateMainForm::TUIStateMainForm(QWidget* owner, Qt::WindowFlags flags) : QMainWindow(owner, flags) {}
