/*
 * Runs the dialog that edits two custom regular expressions, each with its on/off box, and a list
 * of template/replacement pairs held in its own TPreprocessor. Each list row stores its
 * TReplaceItem's address as user data, so that removing and clicking can map rows back to items. A
 * program-made show rebuilds the list from the preprocessor. Add checks the template before
 * storing it. OK goes through done, which refuses to close while either pattern is invalid.
 */
#include "settings/AdvanedSettingsFormUnit.h"

#include "model/ExamRoutines.h"
#include "shell/MessageDialog.h"
#include "shell/QtRoutines.h"

#include "ui_AdvanedSettingsForm.h"

#include <QHeaderView>
#include <QShowEvent>

// TReplaceItemsListView

int TReplaceItemsListView::AddRow(const std::string& templateText, const std::string& replaceTo,
                                  TReplaceItem* item) {
    // The tree widget owns the new row.
    auto* row = new QTreeWidgetItem(&FView, QStringList{FromAnsi(templateText), FromAnsi(replaceTo)});
    // The pointer travels as an integer in a QVariant, and ItemOf turns it back.
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    // The returned index is what SelectRow expects.
    return FView.indexOfTopLevelItem(row);
}

TReplaceItem* TReplaceItemsListView::ItemOf(const QTreeWidgetItem* row) {
    // No row gives no item.
    return row ? reinterpret_cast<TReplaceItem*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// TAdvanedSettingsForm

TAdvanedSettingsForm::TAdvanedSettingsForm(QWidget* owner)
    : TFormatterUIStateForm(owner), FUi(std::make_unique<Ui::AdvanedSettingsForm>()),
      FPreprocessor(std::make_unique<TPreprocessor>()) {
    FUi->setupUi(this);
    QTreeWidget* view = FUi->ReplaceItemsListView;
    view->header()->setSectionsClickable(false);
    view->header()->setStretchLastSection(false);
    view->setColumnWidth(0, 140);
    view->setColumnWidth(1, 140);

    connect(FUi->UseCustomAnswerChoiceRegExprCheckBox, &QCheckBox::clicked, this,
            &TAdvanedSettingsForm::UpdateEnabling);
    connect(FUi->UseCustomCorrectAnswerRegExprCheckBox, &QCheckBox::clicked, this,
            &TAdvanedSettingsForm::UpdateEnabling);
    connect(FUi->AddButton, &QPushButton::clicked, this, &TAdvanedSettingsForm::AddButtonClick);
    connect(FUi->aRemove, &QAction::triggered, this, &TAdvanedSettingsForm::aRemoveExecute);
    // The button triggers the action, so clicking it also asks for confirmation before anything is
    // removed.
    connect(FUi->RemoveButton, &QPushButton::clicked, FUi->aRemove, &QAction::trigger);
    // Keeps the button's enabled state and caption in step with the action's.
    connect(FUi->aRemove, &QAction::changed, this, [this] {
        FUi->RemoveButton->setEnabled(FUi->aRemove->isEnabled());
        FUi->RemoveButton->setText(FUi->aRemove->text());
    });
    connect(view, &QTreeWidget::itemSelectionChanged, this, &TAdvanedSettingsForm::aRemoveUpdate);
    connect(view, &QTreeWidget::itemClicked, this, &TAdvanedSettingsForm::ReplaceItemsListViewClick);
    connect(FUi->bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the starting states before the first show fills anything.
    aRemoveUpdate();
    UpdateEnabling();
    AfterConstruction();
}

TAdvanedSettingsForm::~TAdvanedSettingsForm() = default;

void TAdvanedSettingsForm::SetCustomSignatures(const TCustomSignatures& signatures) {
    FUi->UseCustomAnswerChoiceRegExprCheckBox->setChecked(signatures.UseCustomAnswerChoiceRegExpr);
    FUi->CustomAnswerChoiceRegExprEdit->setText(FromAnsi(signatures.CustomAnswerChoiceRegExpr));
    FUi->UseCustomCorrectAnswerRegExprCheckBox->setChecked(signatures.UseCustomCorrectAnswerRegExpr);
    FUi->CustomCorrectAnswerRegExprEdit->setText(FromAnsi(signatures.CustomCorrectAnswerRegExpr));
    UpdateEnabling();
}

TCustomSignatures TAdvanedSettingsForm::CustomSignatures() const {
    return {FUi->UseCustomAnswerChoiceRegExprCheckBox->isChecked(),
            ToAnsi(FUi->CustomAnswerChoiceRegExprEdit->text()),
            FUi->UseCustomCorrectAnswerRegExprCheckBox->isChecked(),
            ToAnsi(FUi->CustomCorrectAnswerRegExprEdit->text())};
}

void TAdvanedSettingsForm::showEvent(QShowEvent* event) {
    TFormatterUIStateForm::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program refills the list, so a restore keeps the current
    // selection.
    if (!event->spontaneous())
        FormShow();
}

void TAdvanedSettingsForm::FormShow() {
    // Clearing first keeps repeated shows from duplicating rows.
    FUi->ReplaceItemsListView->clear();
    TReplaceItemsListView view(*FUi->ReplaceItemsListView);
    FPreprocessor->FillListView(view);
    if (FUi->ReplaceItemsListView->topLevelItemCount() > 0)
        SelectRow(0);
    aRemoveUpdate();
    UpdateEnabling();
}

void TAdvanedSettingsForm::UpdateEnabling() {
    FUi->CustomAnswerChoiceRegExprEdit->setEnabled(FUi->UseCustomAnswerChoiceRegExprCheckBox->isChecked());
    FUi->CustomCorrectAnswerRegExprEdit->setEnabled(FUi->UseCustomCorrectAnswerRegExprCheckBox->isChecked());
}

void TAdvanedSettingsForm::AddButtonClick() {
    const QString templ = FUi->TemplateEdit->text();
    if (templ.isEmpty())
        return;
    // A broken template would make every later import fail: refuse it here, where the user
    // still has it in front of them.
    if (const std::string error = TPreprocessor::CheckTemplate(ToAnsi(templ)); !error.empty()) {
        ShowError(this, "The template \"" + ToAnsi(templ) + "\" is not a valid regular expression:\r\n\r\n" +
                            error);
        FUi->TemplateEdit->setFocus();
        FUi->TemplateEdit->selectAll();
        return;
    }
    // AddToListView appends the row and returns its index, which SelectRow then selects.
    TReplaceItem* item = FPreprocessor->Add(ToAnsi(templ), ToAnsi(FUi->ReplaceToEdit->text()));
    TReplaceItemsListView view(*FUi->ReplaceItemsListView);
    SelectRow(item->AddToListView(view));
    FUi->ReplaceItemsListView->setFocus();
    FUi->TemplateEdit->clear();
    FUi->ReplaceToEdit->clear();
}

void TAdvanedSettingsForm::aRemoveUpdate() {
    FUi->aRemove->setEnabled(SelectedRow() >= 0);
}

void TAdvanedSettingsForm::aRemoveExecute() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (AskYesNo(this, "Are you sure you want to remove the selected item?") != IDYES)
        return;
    QTreeWidget* view = FUi->ReplaceItemsListView;
    // The row is detached from the view but kept alive until ItemOf has read the item pointer out
    // of it. The item leaves the preprocessor only after that.
    std::unique_ptr<QTreeWidgetItem> removed(view->takeTopLevelItem(row));
    FPreprocessor->Remove(TReplaceItemsListView::ItemOf(removed.get()));
    removed.reset();
    const int count = view->topLevelItemCount();
    // Keeps the selection near the same place. For example, with 3 rows, removing row 2 leaves 2
    // and selects min(2, 1) = 1. Removing the only row selects -1, which clears the selection.
    SelectRow(count == 0 ? -1 : std::min(row, count - 1));
    aRemoveUpdate();
}

void TAdvanedSettingsForm::ReplaceItemsListViewClick() {
    const TReplaceItem* item = TReplaceItemsListView::ItemOf(FUi->ReplaceItemsListView->currentItem());
    // Both checks are needed, since a clicked row that is not selected has nothing to show.
    if (SelectedRow() < 0 || !item)
        return;
    FUi->TemplateEdit->setText(FromAnsi(item->Template));
    FUi->ReplaceToEdit->setText(FromAnsi(item->ReplaceTo));
}

void TAdvanedSettingsForm::done(int result) {
    // Only OK is checked; Cancel always closes.
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    TFormatterUIStateForm::done(result);
}

bool TAdvanedSettingsForm::FormCloseQuery() {
    // Stops at the first invalid pattern, so only that one is reported and focused.
    return CheckPattern(*FUi->CustomAnswerChoiceRegExprEdit, *FUi->UseCustomAnswerChoiceRegExprCheckBox) &&
           CheckPattern(*FUi->CustomCorrectAnswerRegExprEdit, *FUi->UseCustomCorrectAnswerRegExprCheckBox);
}

// An unchecked pattern is checked too: switching its box on later must not bring in a broken
// pattern.
bool TAdvanedSettingsForm::CheckPattern(QLineEdit& edit, QCheckBox& checkBox) {
    if (TExamRoutines::IsValidRegExpr(ToAnsi(edit.text())))
        return true;
    ShowError(this, "You have to specify a valid regular expression.");
    // Checking the box enables the edit, so that it can take focus for correction.
    checkBox.setChecked(true);
    UpdateEnabling();
    if (edit.isEnabled() && edit.isVisible())
        edit.setFocus();
    return false;
}

int TAdvanedSettingsForm::SelectedRow() const {
    const QTreeWidget* view = FUi->ReplaceItemsListView;
    const QList<QTreeWidgetItem*> selected = view->selectedItems();
    // Gives the first selected row, or -1 when nothing is selected.
    return selected.isEmpty() ? -1 : view->indexOfTopLevelItem(selected.first());
}

void TAdvanedSettingsForm::SelectRow(int row) {
    QTreeWidget* view = FUi->ReplaceItemsListView;
    // An index out of range, such as -1, clears both the selection and the current item.
    if (row < 0 || row >= view->topLevelItemCount()) {
        view->clearSelection();
        view->setCurrentItem(nullptr);
    } else {
        view->setCurrentItem(view->topLevelItem(row));
        view->topLevelItem(row)->setSelected(true);
        view->scrollToItem(view->topLevelItem(row));
    }
    aRemoveUpdate();
}
