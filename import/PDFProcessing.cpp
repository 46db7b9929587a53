#include "import/PDFProcessing.h"

#include "model/ExamRoutines.h"
#include "platform/RegExpr.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

const char* const PageMarkerPattern = "^<!-- Page (\\d+) -->$";
const char* const StyleStartLine = "<style type=\"text/css\">";
const char* const StyleEndLine = "</style>";
const char* const BlockPattern = "<div style=\"([^\"]*)\">(.*)</div>";
const char* const PositionPattern = "position:absolute;top:(\\d+);left:(\\d+);width:(\\d+);height:(\\d+).*";

// The vertical distance between two lines is measured in units of 20; a line further away
// than half a unit (rounded to even) from the one above gets an empty line before it.
constexpr double GapUnit = 20.0;

} // namespace

std::int32_t ReadPDFNumber(std::string_view digits) {
    if (digits.empty())
        return 0;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    return static_cast<std::int32_t>(value);
}

// TBlockItem

TBlockItem::TBlockItem(TRegExpr& regExpr, const std::string& line) {
    regExpr.SetExpression(BlockPattern);
    if (!regExpr.Exec(line))
        return;
    const std::string style = regExpr.Match(1);
    const std::string content = regExpr.Match(2);

    regExpr.SetExpression(PositionPattern);
    if (regExpr.Exec(style)) {
        Top = ReadPDFNumber(regExpr.Match(1));
        Left = ReadPDFNumber(regExpr.Match(2));
        Height = ReadPDFNumber(regExpr.Match(4));
    }
    Text = TExamRoutines::HtmlLineToText(regExpr, content);
}

// TPage

TPage::TPage(std::span<const std::string> lines, TComplexPDFRawTextFormatter& formatter, TRegExpr& regExpr)
    : Formatter(&formatter), FRegExpr(&regExpr) {
    ReadBlocks(lines);
    SortBlocks();
    RemoveDuplicates();
}

void TPage::ReadBlocks(std::span<const std::string> lines) {
    // The style block is skipped as a whole; a page whose style block does not open and close
    // has no text we can trust and gives no blocks.
    auto styleStart = std::find(lines.begin(), lines.end(), StyleStartLine);
    if (styleStart == lines.end())
        return;
    auto styleEnd = std::find(styleStart + 1, lines.end(), StyleEndLine);
    if (styleEnd == lines.end())
        return;

    for (auto it = styleEnd + 1; it != lines.end(); ++it) {
        FRegExpr->SetExpression(BlockPattern);
        if (FRegExpr->Exec(*it))
            Blocks.push_back(std::make_unique<TBlockItem>(*FRegExpr, *it));
    }
}

void TPage::SortBlocks() {
    // Stable: blocks at the same place keep the order the PDF drew them in, which the
    // duplicate rule below depends on.
    std::stable_sort(Blocks.begin(), Blocks.end(), [](const auto& a, const auto& b) {
        if (a->Top != b->Top)
            return a->Top < b->Top;
        return a->Left < b->Left;
    });
}

void TPage::RemoveDuplicates() {
    // Some PDFs draw a run twice (a fake bold); the repeat is dropped. A block only counts as
    // a repeat of one that is itself kept, so of three identical blocks the third stays.
    for (std::size_t i = 1; i < Blocks.size(); ++i) {
        const TBlockItem& previous = *Blocks[i - 1];
        TBlockItem& block = *Blocks[i];
        if (!previous.Duplicate && previous.Top == block.Top && previous.Left == block.Left &&
            previous.Text == block.Text)
            block.Duplicate = true;
    }
    std::erase_if(Blocks, [](const auto& block) { return block->Duplicate; });
}

void TPage::GetLines(TStrings& lines) const {
    if (Blocks.empty())
        return;
    std::string line = Blocks.front()->Text;
    for (std::size_t i = 1; i < Blocks.size(); ++i) {
        const TBlockItem& previous = *Blocks[i - 1];
        const TBlockItem& block = *Blocks[i];
        if (block.Top == previous.Top) {
            line = TExamRoutines::JoinWithSpace(line, block.Text);
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        // nearbyint rounds halves to even in the default rounding mode.
        const double gap = static_cast<double>(std::int64_t{block.Top} - previous.Bottom());
        if (std::nearbyint(gap / GapUnit) > 0)
            lines.emplace_back();
        line = block.Text;
    }
    if (!line.empty())
        lines.push_back(line);
}

// TComplexPDFRawTextFormatter

TComplexPDFRawTextFormatter::TComplexPDFRawTextFormatter(const std::filesystem::path& htmlFileName)
    : FRegExpr(std::make_unique<TRegExpr>()) {
    FRegExpr->SetModifierI(true);
    const TStrings lines = SplitLines(ReadRegularFile(htmlFileName));

    // Lines before the first page marker (the head) belong to no page; the number in a marker
    // is not used, pages keep file order.
    std::size_t pageStart = 0;
    bool inPage = false;
    auto closePage = [&](std::size_t end) {
        if (inPage && end > pageStart)
            Pages.push_back(std::make_unique<TPage>(
                std::span<const std::string>(lines).subspan(pageStart, end - pageStart), *this, *FRegExpr));
    };
    FRegExpr->SetExpression(PageMarkerPattern);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Every marker starts with "<!--": a cheap test that spares the other lines the engine.
        if (lines[i].compare(0, 4, "<!--") != 0)
            continue;
        FRegExpr->SetExpression(PageMarkerPattern);
        if (!FRegExpr->Exec(lines[i]))
            continue;
        closePage(i);
        inPage = true;
        pageStart = i + 1;
    }
    closePage(lines.size());
}

TComplexPDFRawTextFormatter::~TComplexPDFRawTextFormatter() = default;

void TComplexPDFRawTextFormatter::GetLines(TStrings& lines) const {
    for (const auto& page : Pages)
        page->GetLines(lines);
}

void TComplexPDFRawTextFormatter::SaveToFile(const std::filesystem::path& fileName) const {
    TStrings lines;
    GetLines(lines);
    SaveLinesToFile(fileName, lines);
}
