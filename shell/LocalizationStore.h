#pragma once
// Texts of the program's windows, looked up by key in one table per language. A language
// entry names one or more "TEXT" resources ("A;B"); their lines "key=value" form the table.
//
// Forms are reached through the small interfaces below, so the store stays free of any
// widget library: the desktop program adapts each form and the components it owns (found
// by their object names) and hands them to LocalizeForm.
#include "platform/Lines.h"
#include "shell/Hashes.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a component is for localization; each kind takes the text its own way.
enum class TComponentKind {
    Other, // no text is applied
    Action,
    Button,
    CheckBox,
    RadioButton,
    GroupBox,
    MenuItem,
    Label,
    StaticText,
    ComboBox,
    ListView,
    TabSheet,
};

class ILocalizableComponent {
public:
    virtual ~ILocalizableComponent() = default;
    virtual std::string Name() const = 0; // empty for a component without a name
    virtual TComponentKind Kind() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetHint(const std::string& /*text*/) {} // actions
    virtual void SetItems(const TStrings& /*items*/) {}  // combo boxes: replaces all items
    virtual int ColumnCount() const { return 0; }        // list views
    virtual void SetColumnCaption(int /*column*/, const std::string& /*text*/) {}
};

class ILocalizableForm {
public:
    virtual ~ILocalizableForm() = default;
    virtual std::string Name() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    // The components the form owns, nested controls included, in the form's component order.
    virtual int ComponentCount() const = 0;
    virtual ILocalizableComponent& Component(int index) = 0;
};

class TLocalizationStore {
public:
    virtual ~TLocalizationStore() = default;
    TLocalizationStore(const TLocalizationStore&) = delete;
    TLocalizationStore& operator=(const TLocalizationStore&) = delete;

    // The current table's text with every "CRLF" turned into CR LF; the key itself when
    // there is no such text (an empty key gives the empty string). Never raises; safe to
    // call from worker threads, the tables do not change after construction.
    std::string GetText(std::string_view key) const;
    // True when there is a current table, the key is not empty and the table holds it.
    bool HasText(std::string_view key) const;

    int LanguageIndex() const { return FLanguageIndex; } // -1 when there is no table
    int TableCount() const { return static_cast<int>(FTables.size()); }

    // The form's caption and the texts of its components, matched by name only.
    void LocalizeForm(ILocalizableForm& form) const;
    virtual void LocalizeComponent(ILocalizableComponent& component, const std::string& text) const;

    // The hint an action derives from its caption: trimmed, without "&" and ".".
    static std::string ActionHint(std::string_view caption);
    // A table from "key=value" lines; comment lines ("#" after leading blanks), lines
    // without "=" and lines with an empty key are skipped; a later key replaces an earlier.
    static std::unique_ptr<TCstStringHash> BuildTable(const TStrings& lines);

protected:
    TLocalizationStore() = default;

    // Builds every table and chooses the current one from the section "language", key
    // "CurrentLanguageIndex", of iniFile. GetResourceNames is virtual, so the most derived
    // constructor calls this, not ours. Raises EResNotFound for a missing resource.
    void LoadTables(const std::filesystem::path& iniFile);

    // Adds the language entries, one per language.
    virtual void GetResourceNames(TStrings& names) const = 0;
    // The text of one "TEXT" resource; the program's own compiled-in resources by default.
    virtual std::string ReadTextResource(const std::string& name) const;

private:
    const TCstStringHash* CurrentTable() const;

    std::vector<std::unique_ptr<TCstStringHash>> FTables;
    int FLanguageIndex = -1;
};
