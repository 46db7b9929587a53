#pragma once
// The program's localization store: one language, the compiled-in text "ENGLISH".
#include "shell/LocalizationStore.h"

#include <filesystem>
#include <string>
#include <string_view>

class TFormatterLocalizationStore : public TLocalizationStore {
public:
    // The language index comes from the settings file (TFormatterSettings::GetSettingsFileName).
    TFormatterLocalizationStore();
    explicit TFormatterLocalizationStore(const std::filesystem::path& iniFile);

    // A tab sheet takes the text as its caption; everything else as in the base store.
    void LocalizeComponent(ILocalizableComponent& component, const std::string& text) const override;

    static std::filesystem::path DefaultIniFile();

protected:
    void GetResourceNames(TStrings& names) const override;
};

// The program-wide store. Its creator (the main window, the console front end) sets it
// first and clears it when it frees the store; everyone else uses it, nobody else owns it.
extern TFormatterLocalizationStore* FormatterLocalization;

// FormatterLocalization->GetText(key), or the key itself while there is no store (tests
// and tools that run the core without one).
std::string LocalizedText(std::string_view key);
