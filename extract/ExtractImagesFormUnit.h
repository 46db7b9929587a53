#pragma once
// The Extract Images from PDF dialog: the user names a PDF file and a destination folder, the
// extraction worker runs, and the outcome is told in a message box. Its texts are fixed English
// texts; it is not localized.
#include "shell/UIStateFormUnit.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Ui {
class ExtractImagesForm;
}
class QLineEdit;
class TPDFImageExtractor;
class TQtMessageTarget;

class TExtractImages : public TUIStateForm {
    Q_OBJECT
public:
    explicit TExtractImages(QWidget* owner = nullptr);
    ~TExtractImages() override;

    // What the Tools command does once it has found pdfimages: the dialog without owner,
    // centred over the main window, shown modally and freed. toolFolder is where the worker
    // looks for pdfimages first and for brasko.
    static void Execute(QWidget* mainWindow, const std::filesystem::path& toolFolder);

    bool Running() const { return FRunning; }
    // Where the worker looks for pdfimages first and for brasko: the program folder unless set.
    std::filesystem::path ToolFolder;

    void bBrowseFileClick();
    void bBrowsePathClick();
    void bExtractClick();
    bool ValidateInput();
    void EnableControls(bool enabled);
    void FocusEdit(QLineEdit& edit);
    // The end of a worker (WM_EXTRACTION_DONE): the outcome box, the controls back, the folder.
    void ExtractionDone(std::intptr_t result);

public slots:
    // Close, Esc and the window's close box do nothing while an extraction runs.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::ExtractImagesForm> FUi;
    bool FRunning = false;
    std::unique_ptr<TQtMessageTarget> FMessageTarget;
    std::unique_ptr<TPDFImageExtractor> FExtractor; // kept after its end until the next one
};

// A folder as chosen in the folder picker: trimmed, with one trailing separator.
std::string NormalizeFolder(const std::string& folder);
