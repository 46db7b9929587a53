#pragma once
// The Advanced Settings dialog: the custom patterns for answer-choice lines and for the
// correct-answer line, and the list of original-text replacements. It edits the settings
// dialog's copies, never the settings object.
#include "model/Preprocessor.h"
#include "shell/FormatterUIStateFormUnit.h"

#include <memory>
#include <string>

namespace Ui {
class AdvanedSettingsForm;
}
class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The four custom-signature settings, as the two dialogs pass them on.
struct TCustomSignatures {
    bool UseCustomAnswerChoiceRegExpr = false;
    std::string CustomAnswerChoiceRegExpr;
    bool UseCustomCorrectAnswerRegExpr = false;
    std::string CustomCorrectAnswerRegExpr;

    bool operator==(const TCustomSignatures&) const = default;
};

// The replacement list view as the preprocessor fills it: one row per item, the item's
// address in the first column's user data.
class TReplaceItemsListView : public IReplaceListView {
public:
    explicit TReplaceItemsListView(QTreeWidget& view) : FView(view) {}
    int AddRow(const std::string& templateText, const std::string& replaceTo, TReplaceItem* item) override;

    static TReplaceItem* ItemOf(const QTreeWidgetItem* row);

private:
    QTreeWidget& FView;
};

class TAdvanedSettingsForm : public TFormatterUIStateForm {
    Q_OBJECT
public:
    explicit TAdvanedSettingsForm(QWidget* owner = nullptr);
    ~TAdvanedSettingsForm() override;

    void SetCustomSignatures(const TCustomSignatures& signatures);
    TCustomSignatures CustomSignatures() const;
    // Holds the replacement items while the dialog is open: loaded before it is shown, written
    // back after OK (TPreprocessor::LoadFromStrings / SaveToStrings).
    TPreprocessor& Preprocessor() { return *FPreprocessor; }

    void AddButtonClick();
    void aRemoveExecute();
    void aRemoveUpdate();
    void ReplaceItemsListViewClick();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void UpdateEnabling();
    // OK is refused while a pattern edit holds no valid regular expression.
    bool FormCloseQuery();
    bool CheckPattern(QLineEdit& edit, QCheckBox& checkBox);
    int SelectedRow() const;
    void SelectRow(int row);

    std::unique_ptr<Ui::AdvanedSettingsForm> FUi;
    std::unique_ptr<TPreprocessor> FPreprocessor;
};
