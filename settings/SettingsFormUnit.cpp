/*
 * The Settings dialog copies a TFormatterSettings into its widgets with LoadFromSettings, lets the
 * user edit them, and writes them back with SaveToSettings; Execute runs that sequence for one
 * modal showing. Options that change how a source is read are wired to OnChange, which re-enables
 * dependent controls and sets FChanged. LoadFromSettings clears FChanged at its end, so filling
 * the widgets never counts as a change. The question-number format list is selected through
 * SelectFormat, which raises FSelectingFormat so that the dialog's own selections do not copy an
 * item into the edit box. Replace items and custom signatures live in member copies that only the
 * Advanced dialog edits.
 */
#include "settings/SettingsFormUnit.h"

#include "model/ExamRoutines.h"
#include "settings/FormatterSettings.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/MessageDialog.h"
#include "shell/QtRoutines.h"
#include "shell/Routines.h"

#include "ui_SettingsForm.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <iterator>

namespace {

// The Qt text of a line list: lines joined by line feeds, the way the memo holds them.
QString MemoText(const TStrings& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << FromAnsi(line);
    // Joining with a single line feed gives one memo line per element; an empty list gives an
    // empty text.
    return text.join('\n');
}

// The code pages in the order of the combo box's items; 0 chooses one from the source.
constexpr int CodePageItems[] = {0, 1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874, 65001};

} // namespace

// Signals are connected before AfterConstruction, which runs FormCreate and then localization.
// Localization may re-caption the actions and refill combo boxes, so the button texts, the Remove
// action and the enabled states are brought up to date only after it.
TSettingsForm::TSettingsForm(QWidget* owner)
    : TFormatterUIStateForm(owner), FUi(std::make_unique<Ui::SettingsForm>()) {
    FUi->setupUi(this);

    // The options that change how a source is read mark the dialog changed; the others
    // (leading spaces, running titles in the description, the list's selection, the whole
    // Export page) only apply at the next import or save.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             FUi->chbSmartLinebreakRemoving, FUi->chbRemovePageNumbers, FUi->chbUseRegExprForPageNumber,
             FUi->chbRemoveRunningTitles, FUi->SelectAutomaticallyRadioButton, FUi->UserSelectedRadioButton,
             FUi->chbAutoDetectStyle, FUi->chbOcrPages})
        connect(button, &QAbstractButton::clicked, this, &TSettingsForm::OnChange);
    // textEdited fires only on the user's typing, while the textChanged signals below also fire on
    // setText in LoadFromSettings; that is harmless because LoadFromSettings resets FChanged at
    // its end.
    connect(FUi->eOcrLanguages, &QLineEdit::textEdited, this, &TSettingsForm::OnChange);
    connect(FUi->ePageNumberRegExpr, &QLineEdit::textChanged, this, &TSettingsForm::OnChange);
    // activated fires only on a choice the user makes, not on setCurrentIndex.
    connect(FUi->cbCodePage, qOverload<int>(&QComboBox::activated), this, &TSettingsForm::OnChange);
    connect(FUi->RunningTitlesMemo, &QPlainTextEdit::textChanged, this, &TSettingsForm::OnChange);
    // Launching the designer only affects saving, so this click updates the enabled states without
    // marking the dialog changed.
    connect(FUi->chkLaunchDesignerAfterSaving, &QCheckBox::clicked, this,
            &TSettingsForm::chkLaunchDesignerAfterSavingClick);

    connect(FUi->aAddItem, &QAction::triggered, this, &TSettingsForm::aAddItemExecute);
    connect(FUi->aRemoveItem, &QAction::triggered, this, &TSettingsForm::aRemoveItemExecute);
    // The buttons trigger the actions, so an action's enabled state decides whether a click does
    // anything.
    connect(FUi->AddButton, &QPushButton::clicked, FUi->aAddItem, &QAction::trigger);
    connect(FUi->RemoveButton, &QPushButton::clicked, FUi->aRemoveItem, &QAction::trigger);
    // Whenever an action's text or enabled state changes, the matching button is updated to show
    // it.
    connect(FUi->aAddItem, &QAction::changed, this, &TSettingsForm::SyncActionButtons);
    connect(FUi->aRemoveItem, &QAction::changed, this, &TSettingsForm::SyncActionButtons);

    QListWidget* list = FUi->QuestionNumberFormatsListBox;
    connect(list, &QListWidget::itemClicked, this, &TSettingsForm::QuestionNumberFormatsListBoxClick);
    // The current row also changes from the keyboard or from the dialog's own code; the flag lets
    // only changes the user makes fill the edit box.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (!FSelectingFormat)
            QuestionNumberFormatsListBoxClick();
    });
    // Remove is available only while some row is selected.
    connect(list, &QListWidget::itemSelectionChanged, this, &TSettingsForm::aRemoveItemUpdate);

    connect(FUi->BrowseButton, &QPushButton::clicked, this, &TSettingsForm::BrowseButtonClick);
    connect(FUi->AdvancedButton, &QPushButton::clicked, this, &TSettingsForm::AdvancedButtonClick);
    connect(FUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The memo's Escape key and the link label's left click are handled in eventFilter.
    FUi->RunningTitlesMemo->installEventFilter(this);
    FUi->RegExprWikipediaLink->installEventFilter(this);
    FUi->RegExprWikipediaLink->setText(RegExprWikipediaAddress);

    // FormCreate sets FChanged to false and opens the Import page before the texts are localized.
    AfterConstruction();
    SyncActionButtons();
    aRemoveItemUpdate();
    UpdateControls();
}

TSettingsForm::~TSettingsForm() = default;

// Runs from AfterConstruction, so every dialog starts on the Import page with nothing changed.
void TSettingsForm::FormCreate() {
    FChanged = false;
    FUi->PageControl->setCurrentWidget(FUi->ImportTabSheet);
}

// The form is a local, so each call builds and localizes a fresh dialog. On Cancel the settings
// are left untouched and changed stays false.
bool TSettingsForm::Execute(QWidget* owner, TFormatterSettings& settings, bool& changed) {
    TSettingsForm form(owner);
    form.LoadFromSettings(settings);
    changed = false;
    if (form.exec() != QDialog::Accepted)
        return false;
    form.SaveToSettings(settings);
    changed = form.Changed();
    return true;
}

void TSettingsForm::LoadFromSettings(const TFormatterSettings& settings) {
    FReplaceItemLines = settings.ReplaceItems;
    SetNumberingFormat(settings.ExportNumberingFormat);
    FUi->DontRemoveRunningTitleInDescCheckBox->setChecked(settings.DontRemoveRunningTitlesInDescription);
    FUi->chkLaunchDesignerAfterSaving->setChecked(settings.LaunchDesignerAfterSaving);
    FUi->eDesignerExePath->setText(FromAnsi(settings.DesignerExeLocation));
    FUi->chbUseRegExprForPageNumber->setChecked(settings.UseRegexToRemovePageNumbers);
    FUi->ePageNumberRegExpr->setText(FromAnsi(settings.PageNumberRegexMask));
    FUi->chbRemovePageNumbers->setChecked(settings.RemovePageNumbers);
    FUi->chbSmartLinebreakRemoving->setChecked(settings.SmartLineBreakRemove);

    QListWidget* list = FUi->QuestionNumberFormatsListBox;
    list->clear();
    for (const std::string& format : settings.QuestionNumberFormats)
        list->addItem(FromAnsi(format));
    const int index = settings.SelectedQuestionNumberFormatIndex;
    // A stored index beyond the list falls back to row 0. For example, index 5 with 3 formats
    // selects the first one; a negative index, or an empty list, leaves nothing selected.
    SelectFormat(index < list->count() ? index : 0);

    // Both radio buttons are set explicitly, so neither keeps a state from the .ui file.
    FUi->SelectAutomaticallyRadioButton->setChecked(settings.AutoSelectQNFormat);
    FUi->UserSelectedRadioButton->setChecked(!settings.AutoSelectQNFormat);
    FUi->chbAutoDetectStyle->setChecked(settings.AutoDetectStyle);
    FUi->chbOcrPages->setChecked(settings.OcrPages);
    FUi->eOcrLanguages->setText(FromAnsi(settings.OcrLanguages));
    // The items come from the localization text; without it (or with fewer) the numbers stand.
    if (FUi->cbCodePage->count() != static_cast<int>(std::size(CodePageItems))) {
        // The combo is rebuilt only when its item count differs from the table's 12 entries; each
        // item then shows its number.
        FUi->cbCodePage->clear();
        for (int page : CodePageItems)
            FUi->cbCodePage->addItem(page == 0 ? QStringLiteral("0") : QString::number(page));
    }
    const int* page = std::find(std::begin(CodePageItems), std::end(CodePageItems), settings.CodePage);
    // An unknown stored code page selects item 0. For example, 1251 is the fourth table entry, so
    // item 3 is selected.
    FUi->cbCodePage->setCurrentIndex(page == std::end(CodePageItems) ? 0 : static_cast<int>(page - CodePageItems));
    FUi->chbRemoveRunningTitles->setChecked(settings.RemoveRunningTitles);
    FUi->chbExportDescription->setChecked(settings.ExportDescription);
    FUi->chbExportIncomplete->setChecked(settings.ExportIncompleteQuestions);
    FUi->RunningTitlesMemo->setPlainText(MemoText(SplitLines(Trim(LinesText(settings.RunningTitles)))));
    // The advanced options are kept aside here; only AdvancedButtonClick changes them before
    // SaveToSettings writes them back.
    FCustomSignatures = {settings.UseCustomAnswerChoiceRegExpr, settings.CustomAnswerChoiceRegExpr,
                         settings.UseCustomCorrectAnswerRegExpr, settings.CustomCorrectAnswerRegExpr};
    FUi->RemoveLeadingSpacesCheckBox->setChecked(settings.RemoveLeadingSpaces);
    UpdateControls();
    // The setters above fire textChanged, which reaches OnChange, so the flag is reset only after
    // all of them.
    FChanged = false;
}

void TSettingsForm::SaveToSettings(TFormatterSettings& settings) const {
    settings.ReplaceItems = FReplaceItemLines;

    TStrings formats;
    const QListWidget* list = FUi->QuestionNumberFormatsListBox;
    for (int i = 0; i < list->count(); ++i)
        formats.push_back(ToAnsi(list->item(i)->text()));
    // The list's texts pass through the same join, trim and split as the running titles before
    // they are stored.
    settings.QuestionNumberFormats = SplitLines(Trim(LinesText(formats)));
    // This is -1 when no row is selected.
    settings.SelectedQuestionNumberFormatIndex = SelectedFormatIndex();
    settings.AutoSelectQNFormat = FUi->SelectAutomaticallyRadioButton->isChecked();
    settings.AutoDetectStyle = FUi->chbAutoDetectStyle->isChecked();
    settings.OcrPages = FUi->chbOcrPages->isChecked();
    // Nothing named is the default language, as in orvane.ini.
    const std::string languages = Trim(ToAnsi(FUi->eOcrLanguages->text()));
    // A blank or all-space entry stores DefaultOcrLanguages instead.
    settings.OcrLanguages = languages.empty() ? std::string(DefaultOcrLanguages) : languages;
    const int item = FUi->cbCodePage->currentIndex();
    // With no item chosen (index -1), the stored code page is kept.
    if (item >= 0 && item < static_cast<int>(std::size(CodePageItems)))
        settings.CodePage = CodePageItems[item];

    settings.RemovePageNumbers = FUi->chbRemovePageNumbers->isChecked();
    settings.UseRegexToRemovePageNumbers = FUi->chbUseRegExprForPageNumber->isChecked();
    settings.PageNumberRegexMask = ToAnsi(FUi->ePageNumberRegExpr->text());
    settings.SmartLineBreakRemove = FUi->chbSmartLinebreakRemoving->isChecked();
    settings.RemoveRunningTitles = FUi->chbRemoveRunningTitles->isChecked();

    // The whole text is trimmed before it is split, and then each title is trimmed on its own.
    TStrings titles = SplitLines(Trim(ToAnsi(FUi->RunningTitlesMemo->toPlainText())));
    for (std::string& title : titles)
        title = Trim(title);
    settings.RunningTitles = titles;

    settings.DontRemoveRunningTitlesInDescription = FUi->DontRemoveRunningTitleInDescCheckBox->isChecked();
    settings.RemoveLeadingSpaces = FUi->RemoveLeadingSpacesCheckBox->isChecked();
    // NumberingFormat returns 1 to 4, which fits the byte field.
    settings.ExportNumberingFormat = static_cast<std::uint8_t>(NumberingFormat());
    settings.ExportDescription = FUi->chbExportDescription->isChecked();
    settings.ExportIncompleteQuestions = FUi->chbExportIncomplete->isChecked();
    settings.LaunchDesignerAfterSaving = FUi->chkLaunchDesignerAfterSaving->isChecked();
    settings.DesignerExeLocation = ToAnsi(FUi->eDesignerExePath->text());

    settings.UseCustomAnswerChoiceRegExpr = FCustomSignatures.UseCustomAnswerChoiceRegExpr;
    settings.CustomAnswerChoiceRegExpr = FCustomSignatures.CustomAnswerChoiceRegExpr;
    settings.UseCustomCorrectAnswerRegExpr = FCustomSignatures.UseCustomCorrectAnswerRegExpr;
    settings.CustomCorrectAnswerRegExpr = FCustomSignatures.CustomCorrectAnswerRegExpr;
}

// Dependent controls are only disabled, never cleared, so their values are still saved.
void TSettingsForm::UpdateControls() {
    const bool pageNumbers = FUi->chbRemovePageNumbers->isChecked();
    FUi->chbUseRegExprForPageNumber->setEnabled(pageNumbers);
    // The regex edit needs both page-number removal and the regex option checked.
    FUi->ePageNumberRegExpr->setEnabled(pageNumbers && FUi->chbUseRegExprForPageNumber->isChecked());
    const bool titles = FUi->chbRemoveRunningTitles->isChecked();
    FUi->RunningTitlesMemo->setEnabled(titles);
    FUi->RunningTitleNoteLabel->setEnabled(titles);
    FUi->DontRemoveRunningTitleInDescCheckBox->setEnabled(titles);
    const bool designer = FUi->chkLaunchDesignerAfterSaving->isChecked();
    FUi->stDesignerLocation->setEnabled(designer);
    FUi->eDesignerExePath->setEnabled(designer);
    FUi->BrowseButton->setEnabled(designer);
    const bool ocr = FUi->chbOcrPages->isChecked();
    FUi->OcrLanguagesLabel->setEnabled(ocr);
    FUi->eOcrLanguages->setEnabled(ocr);
}

void TSettingsForm::OnChange() {
    UpdateControls();
    FChanged = true;
}

void TSettingsForm::chkLaunchDesignerAfterSavingClick() {
    UpdateControls();
}

// The flag is set on every successful add, including when the format was already listed.
void TSettingsForm::aAddItemExecute() {
    QLineEdit* edit = FUi->QuestionNumberFormatEdit;
    const QString text = edit->text();
    if (text.isEmpty()) {
        ShowWarning(this, "You should enter format string.");
        if (edit->isEnabled() && edit->isVisible())
            edit->setFocus();
        return;
    }
    const std::string format = ToAnsi(text);
    // A format must either contain the number mask or compile as a regular expression.
    if (!TExamRoutines::HasNumberMask(format) && !TExamRoutines::IsValidRegExpr(format)) {
        ShowError(this, "Please enter a valid regular expression or use &x as number mask.");
        if (edit->isEnabled() && edit->isVisible())
            edit->setFocus();
        return;
    }
    QListWidget* list = FUi->QuestionNumberFormatsListBox;
    int index = -1;
    // Duplicates are found case-insensitively. Entering "q&x." when "Q&x." is listed selects the
    // existing row instead of adding one.
    for (int i = 0; i < list->count() && index < 0; ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            index = i;
    // A new format goes to the end of the list and becomes the selected row.
    if (index < 0) {
        list->addItem(text);
        index = list->count() - 1;
    }
    SelectFormat(index);
    edit->clear();
    FChanged = true;
}

void TSettingsForm::aRemoveItemUpdate() {
    FUi->aRemoveItem->setEnabled(SelectedFormatIndex() >= 0);
}

void TSettingsForm::aRemoveItemExecute() {
    const int index = SelectedFormatIndex();
    if (index < 0)
        return;
    QListWidget* list = FUi->QuestionNumberFormatsListBox;
    FSelectingFormat = true;
    // Taking the item moves the current row, and the raised flag keeps that move from copying a
    // neighbour into the edit box.
    delete list->takeItem(index);
    FSelectingFormat = false;
    // The selection stays on the same row, or moves to the new last one. For example, removing row
    // 2 of 3 leaves 2 rows and selects min(2, 1) = 1; removing the only row selects nothing.
    SelectFormat(list->count() == 0 ? -1 : std::min(index, list->count() - 1));
    FChanged = true;
}

// Copies the selected format into the edit box, where it can be changed and added again.
void TSettingsForm::QuestionNumberFormatsListBoxClick() {
    const int index = SelectedFormatIndex();
    if (index >= 0)
        FUi->QuestionNumberFormatEdit->setText(FUi->QuestionNumberFormatsListBox->item(index)->text());
}

// The dialog opens in the folder of the current path with its file name preset. A cancelled dialog
// returns an empty path, which leaves the edit unchanged.
void TSettingsForm::BrowseButtonClick() {
    TFileDialogRequest request;
    request.Title = LocalizedText("LOCATE_DESIGNER_DIALOG_TITLE");
    // A program here has no ".exe": every file the user may run is offered.
    request.Filter = LocalizedText("EXE_FILE_TITLE") + " (*)|*";
    request.ExecutablesOnly = true;
    const std::filesystem::path current = ToPath(FUi->eDesignerExePath->text());
    request.InitialFolder = current.parent_path();
    request.InitialFileName = current.filename();
    const std::filesystem::path chosen = DialogService().GetOpenFileName(this, request);
    if (!chosen.empty())
        FUi->eDesignerExePath->setText(FromPath(chosen));
}

// Opens whatever text the link label shows; the constructor set it to RegExprWikipediaAddress.
void TSettingsForm::RegExprWikipediaLinkClick() {
    if (!ShellOpen(ToAnsi(FUi->RegExprWikipediaLink->text())))
        ShowError(this, LocalizedText("BROWSER_ERROR"));
}

// The Advanced dialog edits copies of the signatures and replace lines. Cancel keeps both as they
// were; OK replaces both and marks the dialog changed.
void TSettingsForm::AdvancedButtonClick() {
    TAdvanedSettingsForm advanced(this);
    advanced.SetCustomSignatures(FCustomSignatures);
    advanced.Preprocessor().LoadFromStrings(FReplaceItemLines);
    if (advanced.exec() != QDialog::Accepted)
        return;
    FCustomSignatures = advanced.CustomSignatures();
    advanced.Preprocessor().SaveToStrings(FReplaceItemLines);
    FChanged = true;
}

void TSettingsForm::done(int result) {
    // Only OK is checked; Cancel and Escape always close. Returning without calling the base keeps
    // the dialog open.
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    TFormatterUIStateForm::done(result);
}

bool TSettingsForm::FormCloseQuery() {
    if (FUi->QuestionNumberFormatsListBox->count() > 0)
        return true;
    ShowError(this, "You should specify at least one question number format string.");
    QLineEdit* edit = FUi->QuestionNumberFormatEdit;
    // The Import page is shown first so that the edit box is visible and can take the focus.
    FUi->PageControl->setCurrentWidget(FUi->ImportTabSheet);
    if (edit->isEnabled() && edit->isVisible())
        edit->setFocus();
    return false;
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Escape in the memo closes the dialog as Cancel; returning true keeps the memo from handling
    // the key itself.
    if (watched == FUi->RunningTitlesMemo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // A left-button release on the link label opens it. Every other event goes on to the base
    // class.
    if (watched == FUi->RegExprWikipediaLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RegExprWikipediaLinkClick();
        return true;
    }
    return TFormatterUIStateForm::eventFilter(watched, event);
}

int TSettingsForm::SelectedFormatIndex() const {
    const QListWidget* list = FUi->QuestionNumberFormatsListBox;
    const QListWidgetItem* current = list->currentItem();
    // The current item must also be selected: after clearSelection an item can stay current, and
    // it then counts as no selection.
    return current && current->isSelected() ? list->row(current) : -1;
}

void TSettingsForm::SelectFormat(int index) {
    QListWidget* list = FUi->QuestionNumberFormatsListBox;
    FSelectingFormat = true;
    // An index out of range leaves no current row and no selection.
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    FSelectingFormat = false;
    // This call also covers changes that emit no itemSelectionChanged.
    aRemoveItemUpdate();
}

void TSettingsForm::SetNumberingFormat(int format) {
    // Stored values 1 to 4 map to these buttons in order, so a stored 3 checks the third one.
    QRadioButton* buttons[] = {FUi->rbNumberWithDot, FUi->rbQPrefixedNumberWithDot,
                               FUi->rbQPrefixedNumberWithoutDotOnSeparateLine, FUi->rbQPrefixWithDot};
    // Another stored value checks none of them, which exclusive buttons would not allow.
    for (int i = 0; i < 4; ++i) {
        // With auto-exclusion on, a checked radio button cannot be unchecked, so it is switched
        // off while all four are set.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(format == i + 1);
    }
    // Auto-exclusion is restored so the user's clicks act as one group again.
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(true);
}

int TSettingsForm::NumberingFormat() const {
    if (FUi->rbNumberWithDot->isChecked())
        return 1;
    if (FUi->rbQPrefixedNumberWithDot->isChecked())
        return 2;
    if (FUi->rbQPrefixedNumberWithoutDotOnSeparateLine->isChecked())
        return 3;
    // This is also the result when no button is checked, so a stored 0 or 5 is saved back as 4.
    return 4;
}

// Qt's push buttons cannot carry an action: they show what the action says.
void TSettingsForm::SyncActionButtons() {
    // Runs on each changed signal of either action, so localized texts and enabled states reach
    // the buttons.
    FUi->AddButton->setText(FUi->aAddItem->text());
    FUi->AddButton->setEnabled(FUi->aAddItem->isEnabled());
    FUi->RemoveButton->setText(FUi->aRemoveItem->text());
    FUi->RemoveButton->setEnabled(FUi->aRemoveItem->isEnabled());
}
