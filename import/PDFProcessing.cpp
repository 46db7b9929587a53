#include "import/PDFProcessing.h"

#include "model/ExamRoutines.h"
#include "platform/RegExpr.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace {

const char* const PageMarkerPattern = "^<!-- Page (\\d+) -->$";
const char* const RegionMarkerLine = "<!-- Region -->";
const char* const RotatedRegionMarkerLine = "<!-- Region rotated -->";
const char* const UnreadableMarkerLine = "<!-- Unreadable -->";
const char* const RecognisedMarkerLine = "<!-- Recognised -->";
const char* const StyleStartLine = "<style type=\"text/css\">";
const char* const StyleEndLine = "</style>";
const char* const BlockPattern = "<div style=\"([^\"]*)\">(.*)</div>";
const char* const PositionPattern = "position:absolute;top:(\\d+);left:(\\d+);width:(\\d+);height:(\\d+).*";

// The vertical distance between two lines is measured in units of 20; a line further away
// than half a unit (rounded to even) from the one above gets an empty line before it.
constexpr double GapUnit = 20.0;

// Running lines: looked for among this many lines at the top and at the bottom of a page, above
// or below a gap of BandGap times their height that parts them from the body, at the same
// height on each page give or take RunningTolerance units.
constexpr std::size_t RunningLineReach = 3;
constexpr double BandGap = 1.5;
constexpr std::int32_t RunningTolerance = 6;

// A line's text with every number taken out, to compare running lines ("Page 3 of 95").
std::string WithoutNumbers(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (out.empty() || out.back() != '#')
                out += '#';
        } else if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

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
    Unreadable = std::find(lines.begin(), lines.end(), UnreadableMarkerLine) != lines.end();
    Recognised = std::find(lines.begin(), lines.end(), RecognisedMarkerLine) != lines.end();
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

    std::int32_t region = 0;
    bool rotated = false;
    for (auto it = styleEnd + 1; it != lines.end(); ++it) {
        if (*it == RegionMarkerLine || *it == RotatedRegionMarkerLine) {
            ++region;
            rotated = *it == RotatedRegionMarkerLine;
            continue;
        }
        FRegExpr->SetExpression(BlockPattern);
        if (FRegExpr->Exec(*it)) {
            Blocks.push_back(std::make_unique<TBlockItem>(*FRegExpr, *it));
            Blocks.back()->Region = region;
            Blocks.back()->Rotated = rotated;
        }
    }
}

void TPage::SortBlocks() {
    // Stable: blocks at the same place keep the order the PDF drew them in, which the
    // duplicate rule below depends on.
    // Region by region: a page of two columns is read column by column, where sorting all its
    // blocks by top would interleave the lines of the two columns.
    std::stable_sort(Blocks.begin(), Blocks.end(), [](const auto& a, const auto& b) {
        if (a->Region != b->Region)
            return a->Region < b->Region;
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
        if (!previous.Duplicate && previous.Region == block.Region && previous.Top == block.Top &&
            previous.Left == block.Left && previous.Text == block.Text)
            block.Duplicate = true;
    }
    std::erase_if(Blocks, [](const auto& block) { return block->Duplicate; });
}

std::vector<std::vector<TBlockItem*>> TPage::VisualLines() const {
    std::vector<std::vector<TBlockItem*>> lines;
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
        if (i == 0 || Blocks[i]->Top != Blocks[i - 1]->Top || Blocks[i]->Region != Blocks[i - 1]->Region)
            lines.emplace_back();
        lines.back().push_back(Blocks[i].get());
    }
    return lines;
}

bool TPage::HasText() const {
    for (const auto& block : Blocks) {
        // Only a block with a picture in it needs the pattern to tell the picture from text.
        std::string rest = block->Text;
        if (rest.find('<') != std::string::npos) {
            FRegExpr->SetExpression(TExamRoutines::ImageMarkerPattern);
            rest = FRegExpr->Replace(rest, "", false);
        }
        if (rest.find_first_not_of(" \t\r\n") != std::string::npos)
            return true;
    }
    return false;
}

void TPage::GetLines(TStrings& lines) const {
    if (Blocks.empty())
        return;
    std::string line = Blocks.front()->Text;
    for (std::size_t i = 1; i < Blocks.size(); ++i) {
        const TBlockItem& previous = *Blocks[i - 1];
        const TBlockItem& block = *Blocks[i];
        if (block.Top == previous.Top && block.Region == previous.Region) {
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

TComplexPDFRawTextFormatter::TComplexPDFRawTextFormatter(const std::filesystem::path& htmlFileName,
                                                         const TPDFLayoutOptions& options)
    : FRegExpr(std::make_unique<TRegExpr>()) {
    FRegExpr->SetModifierI(true);
    const TStrings lines = SplitLines(ReadRegularFile(htmlFileName));

    // Lines before the first page marker (the head) belong to no page; the number in a marker
    // is not used, pages keep file order.
    std::size_t pageStart = 0;
    bool inPage = false;
    std::int32_t number = 0;
    auto closePage = [&](std::size_t end) {
        if (inPage && end > pageStart) {
            Pages.push_back(std::make_unique<TPage>(
                std::span<const std::string>(lines).subspan(pageStart, end - pageStart), *this, *FRegExpr));
            Pages.back()->Number = number;
        }
    };
    FRegExpr->SetExpression(PageMarkerPattern);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Every marker starts with "<!--": a cheap test that spares the other lines the engine.
        if (lines[i].compare(0, 4, "<!--") != 0)
            continue;
        FRegExpr->SetExpression(PageMarkerPattern);
        if (!FRegExpr->Exec(lines[i]))
            continue;
        const std::int32_t next = ReadPDFNumber(FRegExpr->Match(1));
        closePage(i);
        number = next;
        inPage = true;
        pageStart = i + 1;
    }
    closePage(lines.size());
    if (options.RemoveRunningLines)
        RemoveRunningLines(options.KeepPatterns);
}

void TComplexPDFRawTextFormatter::RemoveRunningLines(const TStrings& keepPatterns) {
    if (Pages.size() < 2)
        return;
    struct TCandidate {
        std::size_t Page;
        std::int32_t Top;
        std::vector<TBlockItem*> Blocks;
    };
    std::map<std::string, std::vector<TCandidate>> candidates;
    for (std::size_t p = 0; p < Pages.size(); ++p) {
        auto lines = Pages[p]->VisualLines();
        std::vector<const std::vector<TBlockItem*>*> band;
        std::vector<const std::vector<TBlockItem*>*> body;
        for (const auto& line : lines)
            (line.front()->Rotated ? band : body).push_back(&line);
        std::stable_sort(body.begin(), body.end(),
                         [](const auto* a, const auto* b) { return a->front()->Top < b->front()->Top; });
        auto bottom = [](const std::vector<TBlockItem*>& line) {
            std::int64_t value = 0;
            for (const TBlockItem* block : line)
                value = std::max(value, block->Bottom());
            return value;
        };
        auto height = [&](const std::vector<TBlockItem*>& line) { return bottom(line) - line.front()->Top; };
        const std::size_t n = body.size();
        // The header: the first lines, up to a wide gap below one of them.
        for (std::size_t k = 0; k + 1 < n && k < RunningLineReach; ++k)
            if (body[k + 1]->front()->Top - bottom(*body[k]) >= BandGap * height(*body[k])) {
                band.insert(band.end(), body.begin(), body.begin() + k + 1);
                break;
            }
        // The footer: the last lines, from a wide gap above one of them.
        for (std::size_t k = n; k-- > 1 && k + RunningLineReach >= n;) {
            std::int64_t above = 0;
            for (std::size_t i = 0; i < k; ++i)
                above = std::max(above, bottom(*body[i]));
            if (body[k]->front()->Top - above >= BandGap * height(*body[k])) {
                band.insert(band.end(), body.begin() + k, body.end());
                break;
            }
        }
        for (const auto* line : band) {
            std::string text;
            for (const TBlockItem* block : *line)
                text = TExamRoutines::JoinWithSpace(text, block->Text);
            if (text.find("<img") != std::string::npos)
                continue;
            const std::string key = WithoutNumbers(text);
            if (key.empty())
                continue;
            bool keep = false;
            for (const std::string& pattern : keepPatterns)
                if (!pattern.empty() && TExamRoutines::IsMatch(*FRegExpr, pattern, text)) {
                    keep = true;
                    break;
                }
            if (!keep)
                candidates[key].push_back({p, line->front()->Top, *line});
        }
    }
    // On most pages: more than half of them, and at least two.
    const std::size_t needed = std::max<std::size_t>(2, Pages.size() / 2 + 1);
    for (auto& [key, found] : candidates) {
        // Lines of one text at heights that follow each other within the tolerance stand at one
        // place; a place taken on enough pages holds a running line.
        std::stable_sort(found.begin(), found.end(),
                         [](const TCandidate& a, const TCandidate& b) { return a.Top < b.Top; });
        for (std::size_t first = 0; first < found.size();) {
            std::size_t end = first + 1;
            while (end < found.size() &&
                   std::int64_t{found[end].Top} - found[end - 1].Top <= RunningTolerance)
                ++end;
            std::set<std::size_t> pages;
            for (std::size_t i = first; i < end; ++i)
                pages.insert(found[i].Page);
            if (pages.size() >= needed)
                for (std::size_t i = first; i < end; ++i)
                    for (TBlockItem* block : found[i].Blocks)
                        block->Running = true;
            first = end;
        }
    }
    for (const auto& page : Pages)
        std::erase_if(page->Blocks, [](const auto& block) { return block->Running; });
}

namespace {

template <class Test>
std::vector<std::int32_t> PageNumbers(const std::vector<std::unique_ptr<TPage>>& pages, Test test) {
    std::vector<std::int32_t> numbers;
    for (const auto& page : pages)
        if (test(*page))
            numbers.push_back(page->Number);
    return numbers;
}

} // namespace

std::vector<std::int32_t> TComplexPDFRawTextFormatter::PagesWithoutText() const {
    return PageNumbers(Pages, [](const TPage& page) { return !page.Unreadable && !page.HasText(); });
}

std::vector<std::int32_t> TComplexPDFRawTextFormatter::UnreadablePages() const {
    return PageNumbers(Pages, [](const TPage& page) { return page.Unreadable; });
}

std::vector<std::int32_t> TComplexPDFRawTextFormatter::RecognisedPages() const {
    return PageNumbers(Pages, [](const TPage& page) { return page.Recognised; });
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
