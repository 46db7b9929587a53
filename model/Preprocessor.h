#pragma once
// The user's list of original-text replacements: pairs of a regular expression (the template)
// and a replacement template, applied in list order to the whole source text before it is
// scanned. Stored as lines: template, replacement, template, replacement, ...
#include "platform/Lines.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class TReplaceItem;

// The list view of the advanced settings dialog, as the preprocessor fills it: one row per
// item with the columns "Template" and "Replace To", carrying the item behind it.
class IReplaceListView {
public:
    virtual ~IReplaceListView() = default;
    // Returns the new row's index.
    virtual int AddRow(const std::string& templateText, const std::string& replaceTo, TReplaceItem* item) = 0;
};

class TReplaceItem {
public:
    TReplaceItem(std::string templ, std::string replaceTo)
        : Template(std::move(templ)), ReplaceTo(std::move(replaceTo)) {}

    const std::string Template;  // a regular expression
    const std::string ReplaceTo; // a substitution template ($n, ${n}, $&, backslash)

    int AddToListView(IReplaceListView& view);
    void SaveToStrings(TStrings& lines) const; // appends the template line, then the replacement line
};

class TPreprocessor {
public:
    std::vector<std::unique_ptr<TReplaceItem>> Items; // in the order of application

    TReplaceItem* Add(const std::string& templ, const std::string& replaceTo);
    void Remove(TReplaceItem* item); // frees the item; one not in the list is ignored

    // Appends one item per pair of lines; a lone last line has no partner and is skipped.
    void LoadFromStrings(const TStrings& lines);
    // Empties lines, then writes every item's two lines.
    void SaveToStrings(TStrings& lines) const;

    // The time all items together may take: a pattern that backtracks without end on a long
    // text must end the scan with a message, not keep it running for minutes.
    static constexpr std::chrono::milliseconds TimeBudget{20000};

    // Applies every item to the whole text, in order: caseless, ^ and $ at every line, the dot
    // matching line breaks. A template that does not compile raises ERegExpr naming the item;
    // one still running when the budget is spent raises ERegExpr naming it.
    std::string Apply(const std::string& text, std::chrono::milliseconds budget = TimeBudget) const;

    void FillListView(IReplaceListView& view);

    // Why templ is no regular expression the replacement could use; empty when it is one.
    static std::string CheckTemplate(const std::string& templ);
};
