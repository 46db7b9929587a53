#pragma once
// Export of the exam to learning platforms: Moodle XML, GIFT, Aiken and a QTI 1.2 package.
//
// The exam is first read into a neutral form (TExportExam): UTF-8 text split into lines of text
// and pictures, the choices, the answer as choice indexes and the explanation. A question that
// no platform could take (incomplete, an answer that names no choice, a picture that cannot be
// read) is left out there; each writer then leaves out what its own format cannot hold. Every
// question is written whole or not at all, and the caller learns how many were left out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TExam;

enum class TPlatformFormat { MoodleXml, Gift, Aiken, QtiPackage };

// The format a target file name asks for by its extension (any letter case): .xml, .gift,
// .aiken, .zip. None for any other name.
std::optional<TPlatformFormat> PlatformFormatOf(const std::filesystem::path& fileName);

// Which choices an answer line names, by index from 0.
struct TAnswerKey {
    std::vector<int> Choices;  // in the order named, without repeats
    bool Alternatives = false; // "A or B": any one of them is right, not all together
    bool operator==(const TAnswerKey&) const = default;
};

// Reads the choice letters of an answer text ('B', 'b, d', 'BD', 'A or B', 'B. Because ...',
// 'The answer is C'). None when it names no letter, or a letter past the last of choiceCount
// choices: such an answer cannot be written as a key.
std::optional<TAnswerKey> ParseAnswerKey(std::string_view answer, int choiceCount);

// One piece of a line: text, or a picture of the exam's picture list.
struct TExportSegment {
    std::string Text;          // UTF-8
    int Picture = -1;          // index into TExportExam::Pictures, or -1 for text
    std::string Width, Height; // the marker's size; empty when it gave none
};
using TExportLine = std::vector<TExportSegment>;

struct TExportPicture {
    std::string Name;  // the file name as the marker gives it (UTF-8)
    std::string Bytes; // the JPEG file
};

struct TExportText {
    std::vector<TExportLine> Lines;

    bool Empty() const { return Lines.empty(); }
    bool HasPictures() const;
    // The picture indexes it shows, each once, in order.
    std::vector<int> Pictures() const;
    // The text without pictures, lines joined by lineBreak.
    std::string Plain(std::string_view lineBreak) const;
    // HTML: escaped text, lines joined by <br>, each picture an <img> whose src is
    // pictureFolder followed by its file name (percent-encoded).
    std::string Html(const std::vector<TExportPicture>& pictures, std::string_view pictureFolder) const;
};

struct TExportQuestion {
    int Number = 0;   // the question's number in the scan
    std::string Name; // a short title: number and start of the text
    TExportText Text;
    std::vector<TExportText> Choices;
    TAnswerKey Key;
    TExportText Explanation;

    bool HasPictures() const;
};

struct TExportExam {
    std::string Category;    // named after the source file
    TExportText Description; // empty when not exported
    std::vector<TExportQuestion> Questions;
    std::vector<TExportPicture> Pictures;
    int Skipped = 0; // questions no format can take
};

// The exam in neutral form. Reports progress through the exam's OnProgress.
TExportExam ReadExportExam(TExam& exam, const std::string& category);

struct TPlatformExportResult {
    int Written = 0;
    int Skipped = 0;
};

// Writes the exam in the format fileName's extension names, replacing fileName only when the
// whole file could be written. category names the question category (the source file's name
// without extension). Raises on failure (std::invalid_argument for a name of no such format).
TPlatformExportResult SaveToPlatform(TExam& exam, const std::filesystem::path& fileName,
                                     const std::string& category);

// Text routines the writers share.
std::string EscapeHtml(std::string_view text);
std::string Base64(std::string_view data);
// A file name as a URI path segment: everything but letters, digits and "-_.~" as %XX.
std::string PercentEncode(std::string_view name);
// A name for an identifier or category, from a file name: its last part without extension.
std::string CategoryOf(const std::filesystem::path& sourceFileName);
// 64-bit FNV-1a, for identifiers that stay the same for the same exam.
std::uint64_t Fnv1a(std::string_view data, std::uint64_t hash = 14695981039346656037ull);
// The score of each of n right choices that together give 100 ("33.33333"), or none when
// Moodle's list of grades has no such fraction (n > 10).
std::optional<std::string> SharedFraction(std::size_t n);
