#pragma once
// The Settings dialog: every import and export option on two pages. It works on its own
// copies; the settings object changes only through SaveToSettings after OK.
#include "platform/Lines.h"
#include "settings/AdvanedSettingsFormUnit.h"
#include "shell/FormatterUIStateFormUnit.h"

#include <memory>

namespace Ui {
class SettingsForm;
}
class TFormatterSettings;

// The address the help link opens.
inline constexpr const char* RegExprWikipediaAddress = "https://en.wikipedia.org/wiki/Regular_expression";

class TSettingsForm : public TFormatterUIStateForm {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* owner = nullptr);
    ~TSettingsForm() override;

    // Loads settings, shows the dialog modally and on OK saves it back. Returns whether OK was
    // pressed; changed then tells whether an option that affects the scan was touched, so that
    // a loaded file must be imported again.
    static bool Execute(QWidget* owner, TFormatterSettings& settings, bool& changed);

    void LoadFromSettings(const TFormatterSettings& settings);
    void SaveToSettings(TFormatterSettings& settings) const;
    bool Changed() const { return FChanged; }

    void OnChange();
    void chkLaunchDesignerAfterSavingClick();
    void aAddItemExecute();
    void aRemoveItemUpdate();
    void aRemoveItemExecute();
    void QuestionNumberFormatsListBoxClick();
    void BrowseButtonClick();
    void RegExprWikipediaLinkClick();
    void AdvancedButtonClick();

public slots:
    void done(int result) override;

protected:
    void FormCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateControls();
    bool FormCloseQuery();
    int SelectedFormatIndex() const;
    void SelectFormat(int index);
    void SetNumberingFormat(int format);
    int NumberingFormat() const;
    void SyncActionButtons();

    std::unique_ptr<Ui::SettingsForm> FUi;
    bool FChanged = false;
    TStrings FReplaceItemLines; // the dialog's copy of ReplaceItems
    TCustomSignatures FCustomSignatures;
    bool FSelectingFormat = false; // a selection made by the dialog itself is no click
};
