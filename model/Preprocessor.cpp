#include "model/Preprocessor.h"

#include "platform/RegExpr.h"

#include <algorithm>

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
    auto found = std::find_if(Items.begin(), Items.end(), [item](const auto& p) { return p.get() == item; });
    if (found != Items.end())
        Items.erase(found);
}

void TPreprocessor::LoadFromStrings(const TStrings& lines) {
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        Add(lines[i], lines[i + 1]);
}

void TPreprocessor::SaveToStrings(TStrings& lines) const {
    lines.clear();
    for (const auto& item : Items)
        item->SaveToStrings(lines);
}

std::string TPreprocessor::Apply(const std::string& text) const {
    TRegExpr regExpr;
    regExpr.SetModifierI(true);
    regExpr.SetModifierM(true);
    std::string result = text;
    for (const auto& item : Items) {
        regExpr.SetExpression(item->Template);
        result = regExpr.Replace(result, item->ReplaceTo, true);
    }
    return result;
}

void TPreprocessor::FillListView(IReplaceListView& view) {
    for (const auto& item : Items)
        item->AddToListView(view);
}
