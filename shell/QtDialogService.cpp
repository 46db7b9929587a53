#include "shell/QtDialogService.h"

#include "shell/MessageDialog.h"
#include "shell/QtRoutines.h"
#include "shell/Routines.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

TQtDialogService QtDialogs;
IDialogService* CurrentService = nullptr;

// Moves a dialog over its owner the first time it shows; afterwards it behaves as usual.
class TCenterOnShow : public QObject {
public:
    TCenterOnShow(QWidget& dialog, const QWidget* owner) : QObject(&dialog), FOwner(owner) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !FDone) {
            FDone = true;
            CenterOverOwner(*static_cast<QWidget*>(watched), FOwner);
        }
        return false;
    }

private:
    const QWidget* FOwner;
    bool FDone = false;
};

// "*.txt;*.pdf" -> "*.txt *.pdf"
QString Patterns(const QString& vclPatterns) {
    QStringList patterns = vclPatterns.split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns)
        p = p.trimmed();
    return patterns.join(' ');
}

// The patterns of a Qt name filter, from its last parentheses ("Text (*.txt *.text)" -> "*.txt",
// "*.text").
QStringList FilterPatterns(const QString& nameFilter) {
    const int open = nameFilter.lastIndexOf('(');
    if (open < 0)
        return {};
    return nameFilter.mid(open + 1).remove(')').split(' ', Qt::SkipEmptyParts);
}

// "*.txt" -> "txt"; empty for a pattern that names no single extension ("*", "*.*", "*.t?t").
QString PatternExtension(const QString& pattern) {
    const QString ext = pattern.mid(2);
    if (!pattern.startsWith("*.") || ext.isEmpty() || ext.contains('*') || ext.contains('?'))
        return {};
    return ext;
}

// The extension of a name filter's first pattern ("Text Files (*.txt)" -> "txt"), or empty.
QString FilterExtension(const QString& nameFilter) {
    const QStringList patterns = FilterPatterns(nameFilter);
    return patterns.isEmpty() ? QString() : PatternExtension(patterns.first());
}

// Qt's own dialog, not the desktop's: it matches the filters without regard to letter case
// (EXAM.PDF is offered with *.pdf), and it can be placed over the main window.
void Prepare(QFileDialog& dialog, QWidget* owner, const TFileDialogRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(FromAnsi(request.Title));
    const QStringList filters = QtNameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index =
            request.FilterIndex >= 1 && request.FilterIndex <= filters.size() ? request.FilterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (request.ExecutablesOnly)
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    if (!request.InitialFolder.empty())
        dialog.setDirectory(FromPath(request.InitialFolder));
    if (!request.InitialFileName.empty())
        dialog.selectFile(FromPath(request.InitialFileName));
    new TCenterOnShow(dialog, owner);
}

// Every pattern's extension of the Qt name filters, lower case ("Text Files (*.txt)" -> "txt").
QStringList FilterExtensions(const QStringList& nameFilters) {
    QStringList extensions;
    for (const QString& filter : nameFilters)
        for (const QString& pattern : FilterPatterns(filter))
            if (const QString ext = PatternExtension(pattern); !ext.isEmpty())
                extensions << ext.toLower();
    return extensions;
}

std::filesystem::path Chosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::filesystem::path() : ToPath(files.first());
}

} // namespace

IDialogService& DialogService() {
    return CurrentService ? *CurrentService : QtDialogs;
}

void SetDialogService(IDialogService* service) {
    CurrentService = service;
}

int TQtDialogService::ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                                  unsigned style) {
    return RunQtMessageBox(owner, text, caption, style);
}

std::filesystem::path TQtDialogService::GetOpenFileName(QWidget* owner, const TFileDialogRequest& request) {
    QFileDialog dialog(owner ? owner->window() : nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    Prepare(dialog, owner, request);
    return Chosen(dialog);
}

std::filesystem::path TQtDialogService::GetSaveFileName(QWidget* owner, const TFileDialogRequest& request) {
    QFileDialog dialog(owner ? owner->window() : nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog sees the name as typed, before the filter's extension is added: the caller
    // asks about replacing the file that will really be written, once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Prepare(dialog, owner, request);
    // A name typed without extension gets the one of the chosen filter, as the Windows dialog
    // does; DefaultExt when the filter has none.
    const QString fallback = FromAnsi(request.DefaultExt);
    auto suffixFor = [fallback](const QString& filter) {
        const QString ext = FilterExtension(filter);
        return ext.isEmpty() ? fallback : ext;
    };
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixFor](const QString& filter) { dialog.setDefaultSuffix(suffixFor(filter)); });
    const std::filesystem::path chosen = Chosen(dialog);
    return chosen.empty()
               ? chosen
               : WithFilterExtension(chosen, dialog.nameFilters(), suffixFor(dialog.selectedNameFilter()));
}

std::filesystem::path WithFilterExtension(const std::filesystem::path& file, const QStringList& nameFilters,
                                          const QString& extension) {
    const QString ext = QFileInfo(FromPath(file)).suffix().toLower();
    const QStringList offered = FilterExtensions(nameFilters);
    if (extension.isEmpty() || offered.isEmpty() || (!ext.isEmpty() && offered.contains(ext)))
        return file;
    return ToPath(FromPath(file) + "." + extension);
}

std::filesystem::path TQtDialogService::BrowseForFolder(QWidget* owner, const std::string& title,
                                                        const std::filesystem::path& initialFolder) {
    const QString folder =
        QFileDialog::getExistingDirectory(owner ? owner->window() : nullptr, FromAnsi(title),
                                          FromPath(initialFolder), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return {};
    const QFileInfo info(folder);
    if (!info.isDir())
        return {}; // not a folder of the file system
    return ToPath(info.absoluteFilePath());
}

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = FromAnsi(filter).split('|');
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The description shows its patterns already ("Text Files (*.txt)"); Qt reads the
        // patterns from the last parentheses, so they are written there in its own form.
        const int open = description.lastIndexOf('(');
        if (open > 0 && description.endsWith(')'))
            description = description.left(open).trimmed();
        result << description + " (" + Patterns(parts[i + 1]) + ")";
    }
    return result;
}

void InstallQtShellOpenHandler() {
    SetShellOpenHandler([](const std::string& target) {
        const QString text = QString::fromStdString(target);
        const QUrl url =
            text.contains("://") || text.startsWith("mailto:") ? QUrl(text) : QUrl::fromLocalFile(text);
        return QDesktopServices::openUrl(url);
    });
}
