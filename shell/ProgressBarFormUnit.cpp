/*
 * Builds the progress window from its designer form and turns Cancel into a one-shot stop request.
 * The button disables itself, reads "Stopping..." and emits CancelRequested. Escape goes through
 * that same button, and every close request is refused. The window is centred over its owner each
 * time it is shown.
 */
#include "shell/ProgressBarFormUnit.h"

#include "shell/QtRoutines.h"

#include "ui_ProgressBarForm.h"

#include <QCloseEvent>
#include <QPushButton>

TProgressBarForm::TProgressBarForm(QWidget* owner)
    : TFormatterUIStateForm(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FUi(std::make_unique<Ui::ProgressBarForm>()) {
    FUi->setupUi(this);
    FUi->ProgressBar->setMinimumWidth(260);
    // The bar's 260-pixel minimum is set first, so that the size the layout asks for includes it;
    // the window keeps that size afterwards.
    setFixedSize(sizeHint());
    setModal(false);
    connect(FUi->CancelButton, &QPushButton::clicked, this, [this] {
        FUi->CancelButton->setEnabled(false);
        FUi->CancelButton->setText(tr("Stopping..."));
        emit CancelRequested();
    });
    AfterConstruction();
}

TProgressBarForm::~TProgressBarForm() = default;

QProgressBar* TProgressBarForm::ProgressBar() const {
    return FUi->ProgressBar;
}

void TProgressBarForm::SetPosition(int position) {
    FUi->ProgressBar->setValue(position);
}

QPushButton* TProgressBarForm::CancelButton() const {
    return FUi->CancelButton;
}

int TProgressBarForm::Position() const {
    return FUi->ProgressBar->value();
}

// Escape stops the work as the button does; the window stays until the work has ended.
void TProgressBarForm::reject() {
    // After the first cancel the button stays disabled, so later Escapes do nothing and
    // CancelRequested is not emitted again.
    if (FUi->CancelButton->isEnabled())
        FUi->CancelButton->click();
}

void TProgressBarForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TProgressBarForm::showEvent(QShowEvent* event) {
    TFormatterUIStateForm::showEvent(event);
    CenterOverOwner(*this, parentWidget());
}
