#include "shell/ProgressBarFormUnit.h"

#include "shell/QtRoutines.h"

#include "ui_ProgressBarForm.h"

#include <QCloseEvent>

TProgressBarForm::TProgressBarForm(QWidget* owner)
    : TFormatterUIStateForm(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FUi(std::make_unique<Ui::ProgressBarForm>()) {
    FUi->setupUi(this);
    setFixedSize(311, 32);
    setModal(false);
    AfterConstruction();
}

TProgressBarForm::~TProgressBarForm() = default;

QProgressBar* TProgressBarForm::ProgressBar() const {
    return FUi->ProgressBar;
}

void TProgressBarForm::SetPosition(int position) {
    FUi->ProgressBar->setValue(position);
}

int TProgressBarForm::Position() const {
    return FUi->ProgressBar->value();
}

void TProgressBarForm::reject() {}

void TProgressBarForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TProgressBarForm::showEvent(QShowEvent* event) {
    TFormatterUIStateForm::showEvent(event);
    CenterOverOwner(*this, parentWidget());
}
