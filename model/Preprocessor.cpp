/*
 * Keeps the ordered list of replacement items, moves it to and from a flat list of lines holding
 * two per item, and fills a list view with one row per item. Apply runs every item over a text
 * with one regular-expression object and one shared deadline, and turns a timeout or a bad
 * template into an ERegExpr that names the item by its one-based position.
 */
#include "model/Preprocessor.h"

#include "platform/RegExpr.h"

#include <algorithm>
#include <sstream>

int TReplaceItem::AddToListView(IReplaceListView& view) {
    return view.AddRow(Template, ReplaceTo, this);
}

void TReplaceItem::SaveToStrings(TStrings& lines) const {
    lines.push_back(Template);
    lines.push_back(ReplaceTo);
}

TReplaceItem* TPreprocessor::Add(const std::string& templ, const std::string& replaceTo) {
    Items.push_back(std::make_unique<TReplaceItem>(templ, replaceTo));
    return Items.back().get();
}

void TPreprocessor::Remove(TReplaceItem* item) {
    // Items are matched by address, so only the very object that Add returned is found; erasing
    // its unique_ptr destroys the item.
    auto found = std::find_if(Items.begin(), Items.end(), [item](const auto& p) { return p.get() == item; });
    if (found != Items.end())
        Items.erase(found);
}

void TPreprocessor::LoadFromStrings(const TStrings& lines) {
    // Stepping by two while i + 1 < size reads whole pairs only: five lines give two items, and
    // the fifth line is dropped.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        Add(lines[i], lines[i + 1]);
}

void TPreprocessor::SaveToStrings(TStrings& lines) const {
    lines.clear();
    for (const auto& item : Items)
        item->SaveToStrings(lines);
}

std::string TPreprocessor::Apply(const std::string& text, std::chrono::milliseconds budget) const {
    TRegExpr regExpr;
    regExpr.SetModifierI(true);
    regExpr.SetModifierM(true);
    // The deadline is set once, before the loop, so the budget covers all items together rather
    // than each one.
    regExpr.SetDeadline(TRegExpr::TClock::now() + budget);
    std::string result = text;
    for (std::size_t k = 0; k < Items.size(); ++k) {
        const TReplaceItem& item = *Items[k];
        try {
            regExpr.SetExpression(item.Template);
            // Each item works on the result of the one before, so the order of the list changes
            // the outcome.
            result = regExpr.Replace(result, item.ReplaceTo, true);
        } catch (const ERegExprTimeout&) {
            std::ostringstream message;
            message << "The replacement list took longer than " << budget.count() / 1000.0
                    << " seconds; it was stopped at item " << k + 1 << ", \"" << item.Template << "\"";
            throw ERegExpr(message.str());
        } catch (const ERegExpr& e) {
            // The user sees only that the import failed: name the item to mend.
            throw ERegExpr("Replacement " + std::to_string(k + 1) + " of the advanced settings, \"" +
                           item.Template + "\": " + e.what());
        }
    }
    return result;
}

std::string TPreprocessor::CheckTemplate(const std::string& templ) {
    try {
        TRegExpr regExpr;
        regExpr.SetExpression(templ);
        regExpr.Exec(std::string());
    } catch (const ERegExpr& e) {
        return e.what();
    }
    return {};
}

void TPreprocessor::FillListView(IReplaceListView& view) {
    for (const auto& item : Items)
        item->AddToListView(view);
}
