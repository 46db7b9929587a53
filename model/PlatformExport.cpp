/*
 * Turns an exam into the neutral export form and drives the format writers. ReadExportExam uses
 * one TExportReader to split each area's lines into UTF-8 text and picture segments, loading each
 * referenced JPEG file into Pictures once. It counts a question as skipped when it is incomplete,
 * is empty, has an unreadable picture or has an answer that ParseAnswerKey rejects. SaveToPlatform
 * picks the writer by file extension and adds the writer's own skips to the reader's. The
 * remaining functions are text helpers the writers share.
 */
#include "model/PlatformExport.h"

#include "model/Exam.h"
#include "model/MoodleFormats.h"
#include "model/QtiPackage.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"
#include "platform/RegExpr.h"
#include "settings/FormatterSettings.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The exam's text is in its code page; every platform format is UTF-8. Control characters other
// than the tab cannot stand in XML and mean nothing in the others: a PDF's form feeds and
// stray codes go, a tab becomes a blank.
std::string ExportText(std::string_view text, int codePage) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A tab becomes a blank. Other bytes below 0x20 and DEL are dropped, and bytes of 0x80 and
        // above are kept for the code-page conversion. For example, "a\tb" followed by a form feed
        // gives "a b".
        if (c == '\t')
            clean += ' ';
        else if (u >= 0x20 && u != 0x7F)
            clean += c;
    }
    return ToUtf8(clean, codePage);
}

// The picture marker of a PDF import, with its size: the same marker the views draw.
constexpr const char* MarkerPattern = "<img src=\"([^\"]*)\" width=\"(\\d*)\" height=\"(\\d*)\">[ \\t]*";

bool IsJpeg(const std::string& bytes) {
    // The first three bytes must be FF D8 FF, the JPEG start-of-image marker followed by the next
    // marker's lead byte.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// Reads the exam into the neutral form; one instance per export.
class TExportReader {
public:
    TExportReader(TExportExam& result, int codePage) : FResult(result), FCodePage(codePage) {
        // The i modifier makes the marker match in any letter case, so "<IMG SRC=...>" is found
        // too.
        FMarker.SetModifierI(true);
    }

    // The area's lines as text and pictures; false when a picture cannot be read, so the
    // question would lose it.
    bool Read(const TStrings& lines, TExportText& text) {
        text.Lines.clear();
        for (const std::string& line : lines) {
            TExportLine exportLine;
            std::size_t done = 0; // bytes of line taken
            FMarker.SetExpression(MarkerPattern);
            for (bool found = FMarker.Exec(line); found; found = FMarker.ExecNext()) {
                // MatchPos counts from 1, so subtracting 1 gives the marker's byte offset in line,
                // which the substr calls need.
                const std::size_t start = FMarker.MatchPos(0) - 1;
                AddText(exportLine, line.substr(done, start - done));
                const int picture = PictureIndex(FMarker.Match(1));
                // One unreadable picture fails the whole area, and the caller then skips the
                // question or drops the description.
                if (picture < 0)
                    return false;
                // The size strings are kept exactly as matched; because the pattern uses \d*,
                // either one may be empty.
                exportLine.push_back({std::string(), picture, FMarker.Match(2), FMarker.Match(3)});
                // done moves past the marker and past the blanks and tabs the pattern takes after
                // it.
                done = start + FMarker.MatchLen(0);
            }
            AddText(exportLine, line.substr(done));
            text.Lines.push_back(std::move(exportLine));
        }
        // Blank lines at either end carry nothing.
        auto blank = [](const TExportLine& l) { return l.empty(); };
        while (!text.Lines.empty() && blank(text.Lines.back()))
            text.Lines.pop_back();
        // Trailing empty lines go first and leading ones next; empty lines between text are kept
        // as line breaks.
        text.Lines.erase(text.Lines.begin(), std::find_if_not(text.Lines.begin(), text.Lines.end(), blank));
        return true;
    }

private:
    void AddText(TExportLine& line, std::string_view text) const {
        std::string utf8 = ExportText(text, FCodePage);
        // Because leading blanks go when the line has no segment yet, a line of only blanks gets
        // no segment and counts as empty in Read.
        if (line.empty()) // no blanks before the first piece or after a picture
            utf8.erase(0, utf8.find_first_not_of(' '));
        // A piece made only of blanks directly after a picture is dropped, so no blank-only
        // segment follows a picture.
        if (utf8.find_first_not_of(' ') == std::string::npos && !line.empty() && line.back().Picture >= 0)
            return;
        // This keeps every text segment non-empty, so an empty line is exactly a line with no
        // segments.
        if (utf8.empty())
            return;
        line.push_back({std::move(utf8), -1, {}, {}});
    }

    int PictureIndex(const std::string& src) {
        // Pictures are cached by their raw src, so a file shown several times is read once and
        // shares one index. A failed src is not cached and is tried again each time.
        if (const auto known = FIndex.find(src); known != FIndex.end())
            return known->second;
        const fs::path file = PictureFile(src);
        std::error_code ec;
        if (file.empty() || !fs::is_regular_file(file, ec))
            return -1;
        // The start first: whatever is not a JPEG picture is not read whole.
        std::ifstream in(file, std::ios::binary);
        std::string bytes(3, '\0');
        // A file shorter than three bytes fails the read and gives -1, just like a file that is
        // not a JPEG.
        if (!in.read(bytes.data(), 3) || !IsJpeg(bytes))
            return -1;
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return -1;
        // Pictures read for a question that is later skipped stay in the list. The writers embed
        // only the pictures a written text refers to.
        FResult.Pictures.push_back({ToUtf8(src, FCodePage), std::move(bytes)});
        const int index = static_cast<int>(FResult.Pictures.size()) - 1;
        FIndex.emplace(src, index);
        return index;
    }

    TExportExam& FResult;
    int FCodePage;
    TRegExpr FMarker;
    std::map<std::string, int> FIndex; // marker src -> picture
};

// Number and the start of the question text, at most about 50 characters, cut at a word.
std::string QuestionName(int number, const TExportText& text) {
    std::string plain;
    // Runs of blanks collapse to one, and leading blanks are dropped; lines are joined by a blank
    // through Plain.
    for (char c : text.Plain(" "))
        if (c != ' ' || (!plain.empty() && plain.back() != ' '))
            plain += c;
    while (!plain.empty() && plain.back() == ' ')
        plain.pop_back();
    constexpr std::size_t Limit = 50;
    if (plain.size() > Limit) {
        std::size_t cut = Limit;
        // Continuation bytes look like 10xxxxxx, so the cut steps back to the start of a UTF-8
        // sequence.
        while (cut > 0 && (static_cast<unsigned char>(plain[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        const std::size_t blank = plain.rfind(' ', cut);
        // The cut moves to a word break only if the blank lies past position 25. For example, with
        // the last blank at 40 the name keeps 40 characters plus "...", but with it at 20 the text
        // is cut hard at 50.
        if (blank != std::string::npos && blank > Limit / 2)
            cut = blank;
        plain = plain.substr(0, cut) + "...";
    }
    // Text that becomes empty gives "Question 7"; otherwise the name reads like "7. What is...".
    return plain.empty() ? "Question " + std::to_string(number) : std::to_string(number) + ". " + plain;
}

const char* StatusKey(TPlatformFormat format) {
    // These keys go to exam.StatusText. Any value outside the enum gives an empty key.
    switch (format) {
    case TPlatformFormat::MoodleXml:
        return "SAVING_TO_MOODLE_XML";
    case TPlatformFormat::Gift:
        return "SAVING_TO_GIFT";
    case TPlatformFormat::Aiken:
        return "SAVING_TO_AIKEN";
    case TPlatformFormat::QtiPackage:
        return "SAVING_TO_QTI";
    }
    return "";
}

} // namespace

std::optional<TPlatformFormat> PlatformFormatOf(const fs::path& fileName) {
    // The extension is compared in lower case, so "Quiz.XML" gives MoodleXml. A name with no
    // extension gives none.
    const std::string extension = ToLowerAscii(fileName.extension().string());
    if (extension == ".xml")
        return TPlatformFormat::MoodleXml;
    if (extension == ".gift")
        return TPlatformFormat::Gift;
    if (extension == ".aiken")
        return TPlatformFormat::Aiken;
    if (extension == ".zip")
        return TPlatformFormat::QtiPackage;
    return std::nullopt;
}

std::optional<TAnswerKey> ParseAnswerKey(std::string_view answer, int choiceCount) {
    // Words that may come before the letters ("The correct answer is B") and words that join
    // letters.
    static const char* const Lead[] = {"answer", "answers", "ans",    "correct", "the",    "is",
                                       "are",    "key",     "option", "options", "choice", "choices",
                                       "letter", "letters", "right",  "solution"};
    auto isLead = [](const std::string& word) {
        return std::find_if(std::begin(Lead), std::end(Lead), [&](const char* w) { return word == w; }) !=
               std::end(Lead);
    };

    struct TWord {
        std::string Text;
        bool Slash = false; // a '/' stands between it and the word before
    };
    std::vector<TWord> words;
    bool slash = false;
    // Splits the answer into runs of ASCII letters, with any other character as a separator. A '/'
    // anywhere between two words marks the later one, so "A/B" gives A, then B with Slash set.
    for (std::size_t i = 0; i < answer.size();) {
        if (!IsAsciiLetter(answer[i])) {
            slash = slash || answer[i] == '/';
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < answer.size() && IsAsciiLetter(answer[end]))
            ++end;
        words.push_back({std::string(answer.substr(i, end - i)), slash});
        slash = false;
        i = end;
    }

    TAnswerKey key;
    bool valid = true;
    // Letters map to indexes in either case ('b' and 'B' give 1). A letter at or past choiceCount
    // spoils the whole key, and a repeated letter is ignored.
    auto add = [&](char letter) {
        const int index = LowerAscii(letter) - 'a';
        if (index >= choiceCount)
            valid = false;
        else if (std::find(key.Choices.begin(), key.Choices.end(), index) == key.Choices.end())
            key.Choices.push_back(index);
    };
    for (const TWord& word : words) {
        const std::string lower = ToLowerAscii(word.Text);
        // Lead words are skipped only before the first letter, so "Answer: B" gives {1}.
        if (key.Choices.empty() && isLead(lower))
            continue;
        // After a letter, "and" simply joins. "or" marks the key as alternatives, so "A or C"
        // gives {0, 2} with Alternatives set.
        if (!key.Choices.empty() && (lower == "and" || lower == "or")) {
            key.Alternatives = key.Alternatives || lower == "or";
            continue;
        }
        if (word.Text.size() == 1) {
            // A slash counts only when a letter came before it, so "A/B" gives alternatives but a
            // leading "/A" does not.
            key.Alternatives = key.Alternatives || (word.Slash && !key.Choices.empty());
            add(word.Text[0]);
            continue;
        }
        // 'BD': letters written together, in capitals, or in small letters when the answer
        // is nothing else.
        const bool capitals =
            std::all_of(word.Text.begin(), word.Text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        // A run of letters is read as several letters only before any letter is taken. It must be
        // all capitals ("BD" gives {1, 3}) or the answer's only word ("bd").
        if (key.Choices.empty() && (capitals || words.size() == 1)) {
            for (char c : word.Text)
                add(c);
            continue;
        }
        // Any other word ends the scan and keeps the letters found so far, so "B. Because ..."
        // gives {1}.
        break; // prose: the letters, if any, came before it
    }
    if (!valid || key.Choices.empty())
        return std::nullopt;
    if (key.Choices.size() == 1)
        key.Alternatives = false;
    return key;
}

bool TExportText::HasPictures() const {
    for (const TExportLine& line : Lines)
        for (const TExportSegment& segment : line)
            if (segment.Picture >= 0)
                return true;
    return false;
}

std::vector<int> TExportText::Pictures() const {
    // The result is in order of first appearance, found by a linear search for repeats.
    std::vector<int> result;
    for (const TExportLine& line : Lines)
        for (const TExportSegment& segment : line)
            if (segment.Picture >= 0 &&
                std::find(result.begin(), result.end(), segment.Picture) == result.end())
                result.push_back(segment.Picture);
    return result;
}

std::string TExportText::Plain(std::string_view lineBreak) const {
    std::string result;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            result += lineBreak;
        for (const TExportSegment& segment : Lines[i])
            result += segment.Text;
    }
    return result;
}

std::string TExportText::Html(const std::vector<TExportPicture>& pictures,
                              std::string_view pictureFolder) const {
    std::string result;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            result += "<br>";
        for (const TExportSegment& segment : Lines[i]) {
            if (segment.Picture < 0) {
                result += EscapeHtml(segment.Text);
                continue;
            }
            result += "<img src=\"";
            result += pictureFolder;
            // at() throws std::out_of_range for an index outside pictures. Width and Height come
            // from the marker's \d* groups, so they hold only digits and need no escaping.
            result += PercentEncode(pictures.at(static_cast<std::size_t>(segment.Picture)).Name);
            result += "\" alt=\"\"";
            if (!segment.Width.empty())
                result += " width=\"" + segment.Width + "\"";
            if (!segment.Height.empty())
                result += " height=\"" + segment.Height + "\"";
            result += ">";
        }
    }
    return result;
}

bool TExportQuestion::HasPictures() const {
    // Pictures anywhere count: in the text, the explanation or any choice.
    return Text.HasPictures() || Explanation.HasPictures() ||
           std::any_of(Choices.begin(), Choices.end(), [](const TExportText& c) { return c.HasPictures(); });
}

TExportExam ReadExportExam(TExam& exam, const std::string& category) {
    TExportExam result;
    result.Category = category;
    TExportReader reader(result, exam.CodePage());
    const TFormatterSettings* settings = exam.Settings;
    // The description is read only when settings exist and ask for it.
    if (settings && settings->ExportDescription && exam.Description() &&
        !reader.Read(exam.Description()->Lines(), result.Description))
        result.Description = {}; // a description without its picture would mislead; the questions stand alone
    const int count = exam.QuestionCount();
    for (int k = 0; k < count; ++k) {
        const TQuestion& question = exam.Question(k);
        TExportQuestion item;
        item.Number = question.Number();
        // The checks short-circuit, so an incomplete question is not read at all. The question
        // text must not be empty, but the explanation may be.
        bool ok = question.IsComplete() && reader.Read(question.Lines(), item.Text) && !item.Text.Empty() &&
                  reader.Read(question.Explanation().Lines(), item.Explanation);
        // Each choice must be read and be non-empty; the loop stops at the first failure.
        for (int c = 0; ok && c < question.ChoiceCount(); ++c) {
            item.Choices.emplace_back();
            ok = reader.Read(question.Choice(c).Lines(), item.Choices.back()) && !item.Choices.back().Empty();
        }
        std::optional<TAnswerKey> key;
        // The key is parsed only when the question read cleanly, with the choice count bounding
        // the letters it may name.
        if (ok)
            key = ParseAnswerKey(LinesText(question.Answer().Lines()), question.ChoiceCount());
        if (ok && key) {
            item.Key = std::move(*key);
            item.Name = QuestionName(item.Number, item.Text);
            result.Questions.push_back(std::move(item));
        } else {
            ++result.Skipped;
        }
        // Progress runs from 0 to count - 1 and is reported only when there is more than one
        // question. For example, five questions report 0 through 4 of 4.
        if (exam.OnProgress && count > 1)
            exam.OnProgress(exam, k, count - 1);
    }
    return result;
}

TPlatformExportResult SaveToPlatform(TExam& exam, const fs::path& fileName, const std::string& category) {
    const std::optional<TPlatformFormat> format = PlatformFormatOf(fileName);
    // An unknown extension throws before any status, reading or writing happens.
    if (!format)
        throw std::invalid_argument(fileName.string() + " is not a learning-platform file");
    if (exam.OnStatus)
        exam.OnStatus(exam, exam.StatusText(StatusKey(*format)));
    const TExportExam content = ReadExportExam(exam, category);
    TPlatformExportResult result;
    result.Skipped = content.Skipped;
    int skipped = 0;
    std::string bytes;
    switch (*format) {
    case TPlatformFormat::MoodleXml:
        bytes = WriteMoodleXml(content, skipped);
        break;
    case TPlatformFormat::Gift:
        bytes = WriteGift(content, skipped);
        break;
    case TPlatformFormat::Aiken:
        bytes = WriteAiken(content, skipped);
        break;
    case TPlatformFormat::QtiPackage:
        bytes = WriteQtiPackage(content, skipped);
        break;
    }
    // The file is written only after the whole content has been built in memory.
    SaveTextToFile(fileName, bytes);
    result.Skipped += skipped;
    // Written counts the questions in the neutral form that the writer did not skip.
    result.Written = static_cast<int>(content.Questions.size()) - skipped;
    return result;
}

std::string EscapeHtml(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Escapes the four characters &, <, > and " in one pass, so output is never escaped twice.
        // The result fits both element text and double-quoted attribute values.
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

std::string Base64(std::string_view data) {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    result.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes becomes four characters. The tail of one or two bytes is
    // padded with '=', so "Ma" gives "TWE=" and "M" gives "TQ==".
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                           static_cast<unsigned char>(data[i + 1]) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        result += Alphabet[v >> 18];
        result += Alphabet[(v >> 12) & 63];
        result += Alphabet[(v >> 6) & 63];
        result += Alphabet[v & 63];
    }
    if (i < data.size()) {
        const bool two = i + 1 < data.size();
        const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                           (two ? static_cast<unsigned char>(data[i + 1]) << 8 : 0u);
        result += Alphabet[v >> 18];
        result += Alphabet[(v >> 12) & 63];
        result += two ? Alphabet[(v >> 6) & 63] : '=';
        result += '=';
    }
    return result;
}

std::string PercentEncode(std::string_view name) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string result;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Each byte outside the unreserved set becomes %XX. For example, "a b.jpg" gives
        // "a%20b.jpg", and the UTF-8 "é" gives "%C3%A9".
        if (IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            result += c;
        } else {
            result += '%';
            result += Hex[u >> 4];
            result += Hex[u & 15];
        }
    }
    return result;
}

std::string CategoryOf(const fs::path& sourceFileName) {
    // The name is the last path part without its extension, so "exams/Final.pdf" gives "Final".
    return sourceFileName.stem().string();
}

std::uint64_t Fnv1a(std::string_view data, std::uint64_t hash) {
    for (char c : data) {
        // Each byte is xor-ed in and then multiplied by the 64-bit FNV prime, with unsigned
        // wraparound. Passing an earlier result as hash continues the hash, so Fnv1a(b, Fnv1a(a))
        // equals Fnv1a(a + b).
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::optional<std::string> SharedFraction(std::size_t n) {
    // Moodle takes only the grades of its own list; 1/n is there for n up to 10, written as
    // Moodle writes it (seven significant digits).
    if (n == 0 || n > 10)
        return std::nullopt;
    char buffer[32];
    // %.7g keeps seven significant digits and drops trailing zeros. For example, n = 3 gives
    // "33.33333", n = 7 gives "14.28571", n = 8 gives "12.5" and n = 2 gives "50".
    std::snprintf(buffer, sizeof buffer, "%.7g", 100.0 / static_cast<double>(n));
    return std::string(buffer);
}
