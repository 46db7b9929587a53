/*
 * Implements the Extract Images dialog. A click on Extract first checks the two fields, creating
 * the destination folder if needed, then starts a TPDFImageExtractor on its own thread, disables
 * the controls and sets FRunning, which makes closeEvent and reject ignore attempts to close. The
 * worker reports back by posting WM_EXTRACTION_DONE. event() routes that message to
 * ExtractionDone, which clears FRunning, shows the outcome and enables the controls again.
 * NormalizeFolder prepares the folder picker's result for the destination field.
 */
#include "extract/ExtractImagesFormUnit.h"

#include "extract/PDFImageExtractor.h"
#include "platform/Lines.h"
#include "platform/MessageTarget.h"
#include "shell/BrowseForFolderDialog.h"
#include "shell/MessageDialog.h"
#include "shell/QtMessageTarget.h"
#include "shell/QtRoutines.h"
#include "shell/Routines.h"

#include "ui_ExtractImagesForm.h"

#include <QCloseEvent>
#include <QLayout>
#include <QShowEvent>

namespace fs = std::filesystem;

// Trims the text, then appends '/' unless it already ends with '/' or '\'. For example, " out "
// becomes "out/", "out\" is kept as it is, and an empty text becomes "/".
std::string NormalizeFolder(const std::string& folder) {
    std::string text = Trim(folder);
    if (text.empty() || (text.back() != '/' && text.back() != '\\'))
        text += '/';
    return text;
}

TExtractImages::TExtractImages(QWidget* owner)
    : TUIStateForm(owner), FUi(std::make_unique<Ui::ExtractImagesForm>()),
      FMessageTarget(std::make_unique<TQtMessageTarget>(*this)) {
    FUi->setupUi(this);
    // The layout fixes the size: the dialog is not resizable, and its texts always fit.
    layout()->activate();
    connect(FUi->bBrowseFile, &QPushButton::clicked, this, &TExtractImages::bBrowseFileClick);
    connect(FUi->bBrowsePath, &QPushButton::clicked, this, &TExtractImages::bBrowsePathClick);
    connect(FUi->bExtract, &QPushButton::clicked, this, &TExtractImages::bExtractClick);
    connect(FUi->bClose, &QPushButton::clicked, this, &TExtractImages::reject);
}

TExtractImages::~TExtractImages() = default;

// adjustSize runs before CenterOverOwner so that centring uses the final size. exec blocks until
// the dialog closes, and the form is destroyed when this method returns.
void TExtractImages::Execute(QWidget* mainWindow, const fs::path& toolFolder) {
    TExtractImages form;
    form.ToolFolder = toolFolder;
    if (mainWindow) {
        form.adjustSize();
        CenterOverOwner(form, mainWindow);
    }
    form.exec();
}

void TExtractImages::showEvent(QShowEvent* event) {
    TUIStateForm::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore, so focus is set only on
    // the show the program triggers.
    if (!event->spontaneous())
        FUi->eSourcePDFFile->setFocus();
}

void TExtractImages::closeEvent(QCloseEvent* event) {
    if (FRunning)
        event->ignore();
    else
        TUIStateForm::closeEvent(event);
}

void TExtractImages::reject() {
    if (!FRunning)
        TUIStateForm::reject();
}

bool TExtractImages::event(QEvent* event) {
    // Every worker message is consumed here, but only WM_EXTRACTION_DONE has an effect.
    if (TWorkerMessageEvent* message = TWorkerMessageEvent::From(event)) {
        if (message->MessageId() == WM_EXTRACTION_DONE)
            ExtractionDone(message->WParam());
        return true;
    }
    return TUIStateForm::event(event);
}

void TExtractImages::bBrowseFileClick() {
    TFileDialogRequest request;
    request.Title = "Browse";
    request.Filter = "PDF Files (*.pdf)|*.pdf";
    const fs::path file = DialogService().GetOpenFileName(this, request);
    if (file.empty())
        return;
    FUi->eSourcePDFFile->setText(FromPath(file));
    // Proposes a destination beside the PDF: its parent folder, then ExtractFileNameOnly of the
    // file followed by "_images", shown with a trailing '/'.
    const fs::path folder = file.parent_path() / (ExtractFileNameOnly(file) + "_images");
    FUi->eDestinationPath->setText(FromPath(folder) + '/');
}

void TExtractImages::bBrowsePathClick() {
    const fs::path folder =
        BrowseForFolder(this, "Please select the folder for saving extracted image files.",
                        ToPath(FUi->eDestinationPath->text()));
    if (!folder.empty())
        FUi->eDestinationPath->setText(FromPath(NormalizeFolder(folder.string())));
}

void TExtractImages::bExtractClick() {
    // FRunning stops a second start while a worker runs. An invalid input also leaves any previous
    // extractor in place.
    if (FRunning || !ValidateInput())
        return;
    // The old extractor is destroyed, and its destructor waits for its thread, before the new one
    // exists.
    FExtractor.reset();
    FExtractor = std::make_unique<TPDFImageExtractor>();
    FExtractor->MessageTarget = FMessageTarget.get();
    FExtractor->DestinationPath = ToPath(FUi->eDestinationPath->text()).string();
    FExtractor->SourceFileName = ToPath(FUi->eSourcePDFFile->text());
    FExtractor->ToolFolder = ToolFolder;
    // FRunning must be true before Start, since reject and closeEvent rely on it for the whole
    // run.
    EnableControls(false);
    FRunning = true;
    FExtractor->Start();
}

bool TExtractImages::ValidateInput() {
    QLineEdit* source = FUi->eSourcePDFFile;
    QLineEdit* destination = FUi->eDestinationPath;
    source->setText(source->text().trimmed());
    destination->setText(destination->text().trimmed());

    if (source->text().isEmpty()) {
        ShowWarning(this, "Please specify the source PDF file.");
        FocusEdit(*source);
        return false;
    }
    std::error_code ec;
    // The overload taking an error_code turns an unreadable path into "not found" instead of
    // throwing.
    if (!fs::is_regular_file(ToPath(source->text()), ec)) {
        ShowError(this, "The specified file was not found.");
        FocusEdit(*source);
        return false;
    }
    if (destination->text().isEmpty()) {
        ShowWarning(this, "Please specify the destination path.");
        FocusEdit(*destination);
        return false;
    }
    // This check may already create the folder. Both Exists and Created reach the default branch
    // and pass. On failure the focus is not moved.
    switch (CheckDestinationPath(ToPath(destination->text()).string())) {
    case TDestinationCheck::ParentMissing:
        ShowWarning(this, "The specified path doesn't exist.");
        return false;
    case TDestinationCheck::CreateFailed:
        ShowError(this, "Unable to create a directory.");
        return false;
    default:
        return true;
    }
}

void TExtractImages::EnableControls(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{FUi->eSourcePDFFile, FUi->eDestinationPath, FUi->bBrowseFile,
                                         FUi->bBrowsePath, FUi->chbOpenDestFolder, FUi->bExtract, FUi->bClose,
                                         FUi->stComment, FUi->stSourcePDFFile, FUi->stDestinationPath})
        control->setEnabled(enabled);
}

void TExtractImages::FocusEdit(QLineEdit& edit) {
    edit.selectAll();
    // The text is selected in every case, but focus moves only to an enabled, visible edit.
    if (edit.isEnabled() && edit.isVisible())
        edit.setFocus();
}

// ExtractionToolMissing and any other unknown value fall through to the generic error. The
// destination folder is opened only after a success, and only when the box is checked.
void TExtractImages::ExtractionDone(std::intptr_t result) {
    FRunning = false;
    if (result == ExtractionCopyForbidden) {
        EnableControls(true);
        ShowError(
            this,
            "This PDF-file is protected. Unable to extract the images. You need to remove the protection.");
    } else if (result == ExtractionPasswordProtected) {
        EnableControls(true);
        ShowError(this, "This PDF-file is protected by a password. Unable to extract the images.");
    } else if (result == ExtractionFinished) {
        ShowInformation(this, "The images were extracted successfully.");
        EnableControls(true);
        if (FUi->chbOpenDestFolder->isChecked())
            ShellOpen(ToPath(FUi->eDestinationPath->text()).string());
    } else {
        EnableControls(true);
        ShowError(this, "Error occured during extraction.");
    }
}
