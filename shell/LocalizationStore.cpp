/*
 * Builds one string table per language from the program's text resources and answers lookups
 * against the chosen table. LoadTables joins the lines of each entry's ';'-separated resources and
 * turns them into a table with BuildTable, then takes the current index from the settings file.
 * LocalizeForm looks up the form and each named component, and LocalizeComponent applies a found
 * text by the component's kind, splitting list texts at '|'.
 */
#include "shell/LocalizationStore.h"

#include "platform/IniFile.h"
#include "shell/Resources.h"

#include <algorithm>

namespace {

// Each "CRLF" becomes CR LF and the search resumes after the mark, so "Line1CRLFLine2" gives
// "Line1\r\nLine2"; text without the mark comes back unchanged.
std::string ReplaceCrlfMarks(const std::string& text) {
    static constexpr std::string_view mark = "CRLF";
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(mark, from)) != std::string::npos; from = at + mark.size()) {
        result.append(text, from, at - from);
        result += "\r\n";
    }
    result.append(text, from, std::string::npos);
    return result;
}

// Gives one more piece than there are separators: "A;;B" gives "A", "" and "B", and an empty text
// gives a single empty piece.
TStrings SplitAt(std::string_view text, char separator) {
    TStrings pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + 1)
        pieces.emplace_back(text.substr(from, at - from));
    pieces.emplace_back(text.substr(from));
    return pieces;
}

std::string WithoutChar(std::string text, char c) {
    std::erase(text, c);
    return text;
}

} // namespace

std::unique_ptr<TCstStringHash> TLocalizationStore::BuildTable(const TStrings& lines) {
    auto table = std::make_unique<TCstStringHash>();
    for (const std::string& line : lines) {
        // Only a '#' after leading blanks marks a comment; a '#' later in the line belongs to the
        // key or value.
        if (TrimLeft(line).starts_with('#'))
            continue;
        const std::size_t equals = line.find('=');
        // A line beginning with "=" has no key to store; it is skipped like a line
        // without "=" rather than stopping the program's start.
        if (equals == std::string::npos || equals == 0)
            continue;
        // The key ends at the first '=', so "a=b=c" stores "b=c" under "a". The key is not
        // trimmed, and a repeated key overwrites the earlier value through SetValue.
        table->SetValue(std::string_view(line).substr(0, equals), line.substr(equals + 1));
    }
    return table;
}

void TLocalizationStore::LoadTables(const std::filesystem::path& iniFile) {
    FTables.clear();
    FLanguageIndex = -1;

    TStrings entries;
    GetResourceNames(entries);
    for (const std::string& entry : entries) {
        TStrings lines;
        for (const std::string& name : SplitAt(entry, ';')) {
            if (name.empty())
                continue; // "A;" or "A;;B": no resource between the separators
            TStrings resourceLines = SplitLines(ReadTextResource(name));
            lines.insert(lines.end(), std::make_move_iterator(resourceLines.begin()),
                         std::make_move_iterator(resourceLines.end()));
        }
        // A table is added even when all of the entry's resources were skipped or empty, so table
        // positions stay equal to entry positions.
        FTables.push_back(BuildTable(lines));
    }

    // The language index is optional: a missing or unreadable file keeps the default.
    try {
        const TIniFile ini(iniFile);
        // The default is -1, so a missing key leaves nothing selected. A negative stored value
        // also passes the check below and is turned into 0 afterwards.
        const int index = ini.ReadInteger("language", "CurrentLanguageIndex", FLanguageIndex);
        // Example with three tables: a stored 5 is ignored, the index stays -1, and the final
        // check selects table 0.
        if (index < TableCount())
            FLanguageIndex = index;
    } catch (const std::exception&) {
    }
    // Anything outside the tables selects the first one; without tables there is none.
    if (FLanguageIndex < 0 || FLanguageIndex >= TableCount())
        FLanguageIndex = FTables.empty() ? -1 : 0;
}

std::string TLocalizationStore::ReadTextResource(const std::string& name) const {
    return std::string(FindResource("TEXT", name));
}

const TCstStringHash* TLocalizationStore::CurrentTable() const {
    if (FLanguageIndex < 0 || FLanguageIndex >= TableCount())
        return nullptr;
    return FTables[FLanguageIndex].get();
}

bool TLocalizationStore::HasText(std::string_view key) const {
    const TCstStringHash* table = CurrentTable();
    // The empty-key test comes before Exists, whose key check would raise EHashInvalidKeyError for
    // an empty key.
    return table && !key.empty() && table->Exists(key);
}

std::string TLocalizationStore::GetText(std::string_view key) const {
    if (!HasText(key))
        return std::string(key);
    return ReplaceCrlfMarks(CurrentTable()->GetValue(key));
}

std::string TLocalizationStore::ActionHint(std::string_view caption) {
    // Example: " &Open..." trims to "&Open...", then loses every '&' and '.' to give "Open".
    return WithoutChar(WithoutChar(Trim(caption), '&'), '.');
}

void TLocalizationStore::LocalizeForm(ILocalizableForm& form) const {
    const std::string formName = form.Name();
    if (HasText(formName))
        form.SetCaption(GetText(formName));
    // Components with an empty name, or with no text in the current table, keep what the layout
    // gave them.
    for (int i = 0; i < form.ComponentCount(); ++i) {
        ILocalizableComponent& component = form.Component(i);
        const std::string name = component.Name();
        if (HasText(name))
            LocalizeComponent(component, GetText(name));
    }
}

void TLocalizationStore::LocalizeComponent(ILocalizableComponent& component, const std::string& text) const {
    switch (component.Kind()) {
    case TComponentKind::Action:
        component.SetCaption(text);
        component.SetHint(ActionHint(text));
        break;
    case TComponentKind::Button:
    case TComponentKind::CheckBox:
    case TComponentKind::RadioButton:
    case TComponentKind::GroupBox:
    case TComponentKind::MenuItem:
    case TComponentKind::Label:
    case TComponentKind::StaticText:
        component.SetCaption(text);
        break;
    case TComponentKind::ComboBox:
        component.SetItems(SplitAt(text, '|'));
        break;
    case TComponentKind::ListView: {
        const TStrings pieces = SplitAt(text, '|');
        // Example: "Name|Size|Date" on a two-column list sets only "Name" and "Size". With fewer
        // pieces than columns, the remaining columns keep their captions.
        const int count = std::min(component.ColumnCount(), static_cast<int>(pieces.size()));
        for (int i = 0; i < count; ++i)
            component.SetColumnCaption(i, pieces[i]);
        break;
    }
    case TComponentKind::TabSheet: // the base store has no rule for tab sheets
    case TComponentKind::Other:
        break;
    }
}
