// Imports one file in the desktop program's main window, on the offscreen platform, and prints
// the seconds from the command to the finished tree: "window_seconds questions".
//
//   bench_window_import FILE CONFIG_FOLDER
#include "import/SourceFile.h"
#include "model/Exam.h"
#include "shell/MainFormUnit.h"
#include "shell/QtDialogService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>

namespace {

// Every question the window would ask is answered "no" without a window.
class TSilentDialogs : public IDialogService {
public:
    int ShowMessage(QWidget*, const std::string& text, const std::string&, unsigned) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDNO;
    }
    std::filesystem::path GetOpenFileName(QWidget*, const TFileDialogRequest&) override { return {}; }
    std::filesystem::path GetSaveFileName(QWidget*, const TFileDialogRequest&) override { return {}; }
    std::filesystem::path BrowseForFolder(QWidget*, const std::string&,
                                          const std::filesystem::path&) override {
        return {};
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_window_import FILE CONFIG_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TSilentDialogs dialogs;
    SetDialogService(&dialogs);
    TMainFormOptions options = TMainFormOptions::FromCommandLine({});
    options.ConfigFolder = argv[2];
    TMainForm form(options);
    form.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    form.ImportFile(std::filesystem::absolute(argv[1]));
    while (form.SourceFile().Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const auto* tree = form.findChild<QTreeWidget*>("ExamTree");
    const int questions = tree && tree->topLevelItemCount() ? tree->topLevelItem(0)->childCount() : -1;
    std::printf("%.4f %d\n", seconds, questions);
    SetDialogService(nullptr);
    return form.SourceFile().Opened() ? 0 : 1;
}
