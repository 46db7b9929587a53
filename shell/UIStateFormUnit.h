#pragma once
// Base classes of the program's dialogs and of its main window. Qt already gives every window
// the desktop's message font and shows focus frames and accelerator underlines as the keyboard
// is used, so these bases only fix the family tree the localized forms grow from.
#include <QDialog>
#include <QMainWindow>

class TUIStateForm : public QDialog {
    Q_OBJECT
public:
    explicit TUIStateForm(QWidget* owner = nullptr, Qt::WindowFlags flags = {});
};

class TUIStateMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TUIStateMainForm(QWidget* owner = nullptr, Qt::WindowFlags flags = {});
};
