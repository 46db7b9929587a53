// The desktop program: the application object, the main window, and the message loop until
// that window closes.
#include "shell/AboutFormUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/QtDialogService.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Orvane");
    // The desktop matches the window to orvane.desktop (its icon, its name in the task bar).
    QGuiApplication::setDesktopFileName("orvane");
    QApplication::setWindowIcon(ProgramIcon());
    InstallQtShellOpenHandler();
    TMainForm mainForm(TMainFormOptions::FromCommandLine(QApplication::arguments().mid(1)));
    mainForm.show();
    return QApplication::exec();
}
