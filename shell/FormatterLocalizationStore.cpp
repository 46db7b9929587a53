/*
 * The program's localization store reads its language choice from the settings file and offers the
 * single resource name "ENGLISH". Tab sheets take their text directly as a caption. LocalizedText
 * reads through the global store and returns the key itself while no store is set.
 */
#include "shell/FormatterLocalizationStore.h"

#include "settings/FormatterSettings.h"

// Null until the front end creates a store.
TFormatterLocalizationStore* FormatterLocalization = nullptr;

TFormatterLocalizationStore::TFormatterLocalizationStore() : TFormatterLocalizationStore(DefaultIniFile()) {}

TFormatterLocalizationStore::TFormatterLocalizationStore(const std::filesystem::path& iniFile) {
    LoadTables(iniFile);
}

std::filesystem::path TFormatterLocalizationStore::DefaultIniFile() {
    // The language index sits in the settings file, wherever the settings are kept.
    try {
        // If finding the settings file throws, the store is given an empty path instead.
        return TFormatterSettings::GetSettingsFileName();
    } catch (const std::exception&) {
        return {}; // no configuration folder: the first language
    }
}

void TFormatterLocalizationStore::GetResourceNames(TStrings& names) const {
    names.push_back("ENGLISH");
}

void TFormatterLocalizationStore::LocalizeComponent(ILocalizableComponent& component,
                                                    const std::string& text) const {
    // Tab sheets are captioned here directly; every other component kind goes to the base store.
    if (component.Kind() == TComponentKind::TabSheet)
        component.SetCaption(text);
    else
        TLocalizationStore::LocalizeComponent(component, text);
}

std::string LocalizedText(std::string_view key) {
    // Without a store the key comes back unchanged.
    return FormatterLocalization ? FormatterLocalization->GetText(key) : std::string(key);
}
