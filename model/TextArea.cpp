#include "model/TextArea.h"

#include "model/ExamRoutines.h"
#include "platform/RegExpr.h"
#include "platform/RichDocument.h"
#include "platform/ScopeExit.h"
#include "settings/FormatterSettings.h"
#include "shell/Routines.h"

#include <system_error>

namespace {

bool HoldsLineBreak(const TStrings& lines) {
    for (const std::string& line : lines)
        for (char c : line)
            if (c == '\r' || c == '\n')
                return true;
    return false;
}

// Sets lines to the lines of their trimmed whole text. Without a line break inside a line
// that is the lines from the first to the last that is not blank, the first trimmed at its
// start and the last at its end, and the text need not be joined and split again.
void TrimWholeText(TStrings& lines) {
    if (HoldsLineBreak(lines)) {
        lines = SplitLines(Trim(LinesText(lines)));
        return;
    }
    while (!lines.empty() && IsBlank(lines.back()))
        lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && IsBlank(lines[first]))
        ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    if (lines.empty())
        return;
    lines.front() = TrimLeft(lines.front());
    lines.back() = TrimRight(lines.back());
}

} // namespace

std::filesystem::path PictureFile(const std::string& src) {
    if (src.empty() || src == "." || src == "..")
        return {};
    if (src.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
        return {};
    // Only from a work folder that is ours alone: anyone could have put pictures into another.
    if (!IsPrivateFolder(GetTempFolder()))
        return {};
    return GetTempFolder() / src;
}

namespace {

// The items of a line that holds picture markers: each picture whose file is there, and the
// text around them; none when none of its pictures is there.
std::vector<TItem> PictureLineItems(TRegExpr& regExpr, const std::string& line) {
    std::vector<TItem> items;
    bool picture = false;
    auto addText = [&](std::size_t from, std::size_t to) {
        if (to > from && !IsBlank(std::string_view(line).substr(from, to - from)))
            items.emplace_back(TTextItem{line.substr(from, to - from), TextStyleNormal});
    };
    regExpr.SetExpression(TExamRoutines::ImageMarkerPattern);
    std::size_t textStart = 0;
    for (bool found = regExpr.Exec(line); found; found = regExpr.ExecNext()) {
        addText(textStart, regExpr.MatchPos() - 1);
        textStart = regExpr.MatchPos() - 1 + regExpr.MatchLen();
        const std::filesystem::path file = PictureFile(regExpr.Match(1));
        std::error_code ec;
        // A missing picture leaves nothing. So does anything that is not a plain file: a
        // folder is no picture, and reading a pipe would never end.
        if (file.empty() || !std::filesystem::is_regular_file(file, ec))
            continue;
        TPicture loaded = TPicture::LoadJpeg(file);
        loaded.VAlign = TVAlign::Baseline;
        items.emplace_back(std::move(loaded));
        picture = true;
    }
    addText(textStart, line.size());
    if (!picture)
        items.clear(); // the line of a missing picture is left out, as it always was
    return items;
}

} // namespace

TTextArea::TTextArea(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength)
    : FRegExpr(&regExpr), FSettings(&settings), FMaxLineLength(maxLineLength) {}

TTextArea::~TTextArea() = default;

void TTextArea::RunConstruction(TStrings& source) {
    FSourceText = source;
    TrimWholeText(FSourceText);
    CleanSource(source);
    LoadText(source);
    Normalize();
}

std::string TTextArea::GetPrefix() const {
    return {};
}
bool TTextArea::IsComplete() const {
    return true;
}
std::string TTextArea::GetCaption() const {
    return {};
}
bool TTextArea::IsChoice() const {
    return false;
}
bool TTextArea::IsDescription() const {
    return false;
}
bool TTextArea::KeepRawText() const {
    return false;
}

void TTextArea::CleanSource(TStrings& source) {
    // A choice gets lines its question has cleaned already.
    if (IsChoice())
        return;
    const TFormatterSettings& settings = Settings();
    if (settings.RemovePageNumbers)
        TExamRoutines::RemovePageNumbers(source, settings, RegExpr());
    if (!settings.RemoveRunningTitles)
        return;
    if (IsDescription() && settings.DontRemoveRunningTitlesInDescription)
        return;
    TExamRoutines::RemoveRunningTitles(source, settings.RunningTitles);
}

void TTextArea::LoadText(TStrings& source) {
    FLines = source;
}

void TTextArea::Normalize() {
    if (KeepRawText())
        return;
    const TFormatterSettings& settings = Settings();
    for (std::string& line : FLines)
        line = settings.RemoveLeadingSpaces ? Trim(line) : TrimLeft(line);
    if (IsChoice())
        TExamRoutines::RemoveBlankLines(FLines, RegExpr());
    else
        TExamRoutines::CollapseBlankLines(FLines, RegExpr());
    if (settings.SmartLineBreakRemove)
        TExamRoutines::SmartRemoveLineBreaks(FLines, RegExpr(), IsChoice(), MaxLineLength());
    TrimWholeText(FLines);
}

void TTextArea::Render(TRegExpr& regExpr, TRichDocument& document, bool boldPrefix) {
    const std::string prefix = GetPrefix();
    if (!prefix.empty())
        document.AddText(prefix, boldPrefix ? TextStyleBold : TextStyleNormal, true);
    // The first line added runs on in the prefix's paragraph; every other one opens its own.
    bool first = true;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const std::string& line = FLines[i];
        const std::string image = TExamRoutines::GetImageFileName(regExpr, line);
        const bool newParagraph = !(first && !prefix.empty());
        if (image.empty()) {
            document.AddText(line, TextStyleNormal, newParagraph);
            first = false;
            continue;
        }
        // Every picture of the line, side by side as on the page, and the text beside them: the
        // text export keeps them all, and so must the rich text.
        std::vector<TItem> items = PictureLineItems(regExpr, line);
        if (items.empty())
            continue;
        if (i > 0 && !IsBlank(FLines[i - 1]))
            document.AddText(std::string(), TextStyleNormal, true);
        bool opensParagraph = newParagraph;
        for (TItem& item : items) {
            if (TPicture* picture = std::get_if<TPicture>(&item))
                document.AddPicture(std::move(*picture), opensParagraph);
            else
                document.AddText(std::move(std::get<TTextItem>(item).Text), TextStyleNormal, opensParagraph);
            opensParagraph = false;
        }
        if (i + 1 < FLines.size() && !IsBlank(FLines[i + 1]))
            document.AddText(std::string(), TextStyleNormal, true);
        first = false;
    }
}

IExamTree::TNode TTextArea::AddToTree(IExamTree& tree, IExamTree::TNode parent) {
    FNode = tree.AddNode(parent, GetCaption(), this);
    return FNode;
}

void TTextArea::AppendText(TStrings& lines, int& /*counter*/) {
    lines.push_back(GetPrefix() + Trim(LinesText(FLines)));
}

bool TTextArea::Find(const std::string& text, int options) const {
    if (text.empty())
        return false; // nothing to look for (and an empty pattern does not compile)
    TRegExpr& regExpr = RegExpr();
    // The caseless modifier goes back as it was, however the search ends.
    const bool caseless = regExpr.ModifierI();
    if (options & soMatchCase)
        regExpr.SetModifierI(false);
    const TScopeExit restored([&regExpr, caseless] { regExpr.SetModifierI(caseless); });
    std::string pattern = TExamRoutines::EscapeRegExpr(text);
    // No letter may stand on either side. Asking for a non-letter character there instead
    // would never find a word at the start or end of a line, such as a one-word choice.
    if (options & soWholeWord)
        pattern = "(?<![A-Za-z])" + pattern + "(?![A-Za-z])";
    regExpr.SetExpression(pattern);
    for (const std::string& line : FLines)
        if (regExpr.Exec(line))
            return true;
    return false;
}
