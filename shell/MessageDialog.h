#pragma once
// The program's message boxes: caption "Orvane", the owner form's window as owner, centred over
// it, the button pressed as the result (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7). They all go
// through DialogService(), which tests replace. Texts are Windows-1252.
#include "shell/QtDialogService.h"

#include <QPoint>

#include <string>

class QRect;
class QSize;
class QWidget;

inline constexpr const char* MessageBoxCaption = "Orvane";

int AskYesNoCancel(QWidget* owner, const std::string& text);  // warning icon, 0x33
int AskYesNo(QWidget* owner, const std::string& text);        // warning icon, 0x34
int ShowError(QWidget* owner, const std::string& text);       // 0x10
int ShowWarning(QWidget* owner, const std::string& text);     // 0x30
int ShowInformation(QWidget* owner, const std::string& text); // 0x40

int ShowCenteredMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                           unsigned style);

// Where a box of size box goes over the window rectangle owner on a work area of workArea:
// centred over the owner, but at least 10 pixels inside the top-left corner and, where it
// fits, at least 10 pixels inside the right and bottom edges.
QPoint MessageBoxPosition(const QRect& owner, const QSize& box, const QSize& workArea);

// The Qt box itself (what TQtDialogService::ShowMessage shows): icon and buttons from style,
// moved by MessageBoxPosition once its size is known, before it appears.
int RunQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style);
