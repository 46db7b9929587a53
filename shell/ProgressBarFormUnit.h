#pragma once
// The window shown while a worker runs: one bar from 0 to 100, on top of the other windows,
// centred over its owner. The user cannot close it; its creator frees it when the work ends.
#include "shell/FormatterUIStateFormUnit.h"

#include <memory>

namespace Ui {
class ProgressBarForm;
}
class QProgressBar;

class TProgressBarForm : public TFormatterUIStateForm {
    Q_OBJECT
public:
    explicit TProgressBarForm(QWidget* owner = nullptr);
    ~TProgressBarForm() override;

    QProgressBar* ProgressBar() const;
    void SetPosition(int position); // 0 to 100
    int Position() const;

public slots:
    void reject() override; // Escape does nothing

protected:
    void closeEvent(QCloseEvent* event) override; // always refused
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ProgressBarForm> FUi;
};
