#pragma once
// The Find dialog: modeless, with the text to find, Match case, Whole word, the direction, Find
// Next and Cancel. It centres itself over the main window each time it shows.
#include "shell/UIStateFormUnit.h"

#include <memory>
#include <string>

namespace Ui {
class FindDialog;
}

class TFindDialog : public TUIStateForm {
    Q_OBJECT
public:
    // mainWindow is the owner it is centred over.
    explicit TFindDialog(QWidget* mainWindow);
    ~TFindDialog() override;

    QString FindText() const;
    std::string FindTextAnsi() const; // Windows-1252
    void SetFindText(const QString& text);
    // soMatchCase 1, soDown 2, soWholeWord 4 (model/TextArea.h). At first: down only.
    int Options() const;
    void SetOptions(int options);

signals:
    // Find Next was pressed with a text that is not empty.
    void FindRequested(const QString& text, int options);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FindNextClick();

    std::unique_ptr<Ui::FindDialog> FUi;
};
