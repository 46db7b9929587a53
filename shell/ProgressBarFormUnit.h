#pragma once
// The window shown while a worker runs: one bar from 0 to 100 and a Cancel button, on top of
// the other windows, centred over its owner. The user cannot close it; Cancel asks the work to
// stop, and its creator frees it when the work ends.
#include "shell/FormatterUIStateFormUnit.h"

#include <memory>

namespace Ui {
class ProgressBarForm;
}
class QProgressBar;
class QPushButton;

class TProgressBarForm : public TFormatterUIStateForm {
    Q_OBJECT
public:
    explicit TProgressBarForm(QWidget* owner = nullptr);
    ~TProgressBarForm() override;

    QProgressBar* ProgressBar() const;
    void SetPosition(int position); // 0 to 100
    int Position() const;
    QPushButton* CancelButton() const;

signals:
    // Once: the button then says the work is stopping and stays disabled.
    void CancelRequested();

public slots:
    void reject() override; // Escape is Cancel

protected:
    void closeEvent(QCloseEvent* event) override; // always refused
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ProgressBarForm> FUi;
};
