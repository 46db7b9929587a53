/*
 * The Find dialog is modeless. Find Next is enabled only while the text is not empty, and it emits
 * FindRequested with the text and the option bits from Options. Each time the dialog is shown, it
 * centres over its owner and selects its text, so typing replaces the previous search.
 */
#include "shell/FindDialog.h"

#include "model/TextArea.h"
#include "shell/QtRoutines.h"

#include "ui_FindDialog.h"

TFindDialog::TFindDialog(QWidget* mainWindow)
    : TUIStateForm(mainWindow), FUi(std::make_unique<Ui::FindDialog>()) {
    FUi->setupUi(this);
    setModal(false);
    setSizeGripEnabled(false);
    FUi->FindNextButton->setEnabled(false);
    // Find Next is disabled until there is text to search for.
    connect(FUi->FindText, &QLineEdit::textChanged, this,
            [this](const QString& text) { FUi->FindNextButton->setEnabled(!text.isEmpty()); });
    connect(FUi->FindNextButton, &QPushButton::clicked, this, &TFindDialog::FindNextClick);
    connect(FUi->FindCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    // The size is fixed at the layout's natural size, measured after setupUi.
    setFixedSize(size());
}

TFindDialog::~TFindDialog() = default;

QString TFindDialog::FindText() const {
    return FUi->FindText->text();
}

std::string TFindDialog::FindTextAnsi() const {
    return ToAnsi(FindText());
}

void TFindDialog::SetFindText(const QString& text) {
    FUi->FindText->setText(text);
}

int TFindDialog::Options() const {
    int options = 0;
    if (FUi->chbMatchCase->isChecked())
        options |= soMatchCase;
    if (FUi->rbDown->isChecked())
        options |= soDown;
    if (FUi->chbWholeWord->isChecked())
        options |= soWholeWord;
    return options;
}

// One of the two direction buttons is always checked: Down when the soDown bit is set, otherwise
// Up.
void TFindDialog::SetOptions(int options) {
    FUi->chbMatchCase->setChecked(options & soMatchCase);
    FUi->chbWholeWord->setChecked(options & soWholeWord);
    (options & soDown ? FUi->rbDown : FUi->rbUp)->setChecked(true);
}

void TFindDialog::FindNextClick() {
    // This check also guards against a click that reaches this method while the text is empty.
    if (!FindText().isEmpty())
        emit FindRequested(FindText(), Options());
}

// Centring happens on every show, so the dialog follows a main window that has moved.
void TFindDialog::showEvent(QShowEvent* event) {
    TUIStateForm::showEvent(event);
    CenterOverOwner(*this, parentWidget());
    FUi->FindText->setFocus();
    FUi->FindText->selectAll();
}
