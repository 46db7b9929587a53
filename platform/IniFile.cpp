/*
 * Reads, edits and writes an INI file in the manner of the Windows profile functions, keeping
 * every line's text so that comments, blank lines and layout survive a save. The constructor
 * splits the file into lines and classifies each one as a section head, a key and value, or other
 * text. Every look-up scans that list for the first match, ignoring letter case. Writes change
 * only the list in memory, and UpdateFile writes all of it back with CRLF line ends.
 */
#include "platform/IniFile.h"

#include "platform/Lines.h"

#include <cerrno>
#include <climits>
#include <fstream>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxValueLength = 2047; // a 2048-character buffer with its terminating NUL

bool SameName(const std::string& a, const std::string& b) {
    // Compares sizes first, so strncasecmp compares whole names with letter case ignored.
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Blanks and tabs around names and values do not count, as with the Windows functions.
std::string TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// A value is one line of the file: a line break inside it would start keys of its own.
std::string OneLine(const std::string& value) {
    std::string s = value;
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// Accepts an optional sign and then decimal digits or 0x-prefixed hex digits, nothing else: no
// blanks and no trailing text. On false, result keeps its old value.
bool ParseInteger(const std::string& text, int& result) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size())
        return false;
    long long value = 0;
    // Requires more than two characters after the sign, so "0x" alone falls to the decimal loop
    // and fails at 'x' rather than reading as zero.
    if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        for (; i < text.size(); ++i) {
            char c = text[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFLL)
                return false;
        }
        // Eight hex digits fill all 32 bits, the sign bit too.
        auto bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;
        result = static_cast<int>(bits);
        return true;
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Lets the value grow only to INT_MAX + 1, the one value past INT_MAX that a minus sign
        // brings back into range: "-2147483648" passes, while "2147483648" fails below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    result = static_cast<int>(value);
    return true;
}

} // namespace

// A missing file, or one whose existence cannot be checked, gives an empty list and no error. An
// existing file that cannot be read raises EFileError from ReadRegularFile.
TIniFile::TIniFile(fs::path file) : FFileName(std::move(file)) {
    std::error_code ec;
    if (!fs::exists(FFileName, ec))
        return;
    for (auto& raw : SplitLines(ReadRegularFile(FFileName))) {
        TLine line;
        // Trims before raw is moved from, and the line's Text keeps the original spelling.
        std::string t = TrimBlanks(raw);
        line.Text = std::move(raw);
        if (!t.empty() && t[0] == '[') {
            auto close = t.find(']');
            line.LineKind = TLine::SectionHead;
            // A head without ']' takes the rest of the line as its name.
            line.Section =
                TrimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!t.empty() && t[0] != ';') {
            auto eq = t.find('=');
            if (eq != std::string::npos) {
                line.LineKind = TLine::KeyValue;
                line.Key = TrimBlanks(t.substr(0, eq));
                line.Value = TrimBlanks(t.substr(eq + 1));
            }
        }
        FLines.push_back(std::move(line));
    }
}

// The first head with that name wins. A later section of the same name is never reached by
// look-ups, writes or EraseSection.
int TIniFile::FindSection(const std::string& section) const {
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].LineKind == TLine::SectionHead && SameName(FLines[i].Section, section))
            return static_cast<int>(i);
    return -1;
}

// Returns the index of the next section head, or FLines.size() for the last section.
int TIniFile::SectionEnd(int sectionLine) const {
    std::size_t i = static_cast<std::size_t>(sectionLine) + 1;
    while (i < FLines.size() && FLines[i].LineKind != TLine::SectionHead)
        ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(const std::string& section, const std::string& key) const {
    int head = FindSection(section);
    if (head < 0)
        return -1;
    int end = SectionEnd(head);
    for (int i = head + 1; i < end; ++i)
        if (FLines[i].LineKind == TLine::KeyValue && SameName(FLines[i].Key, key))
            return i;
    return -1;
}

bool TIniFile::SectionExists(const std::string& section) const {
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key) >= 0;
}

// Returns the keys in file order, duplicates included, spelled as in the file.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    int head = FindSection(section);
    if (head < 0)
        return keys;
    int end = SectionEnd(head);
    for (int i = head + 1; i < end; ++i)
        if (FLines[i].LineKind == TLine::KeyValue)
            keys.push_back(FLines[i].Key);
    return keys;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    int i = FindKey(section, key);
    const std::string& value = i < 0 ? defaultValue : FLines[i].Value;
    // The default is cut to the same length: a 3000-character value or default gives its first
    // 2047 characters.
    return value.substr(0, MaxValueLength);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    int i = FindKey(section, key);
    int result = defaultValue;
    // An unparsable value such as "1.5" gives the default, not a part of the number.
    if (i < 0 || !ParseInteger(FLines[i].Value, result))
        return defaultValue;
    return result;
}

// Any nonzero integer is true and 0 is false. "true" is no integer and gives the default.
bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    TLine line;
    line.LineKind = TLine::KeyValue;
    line.Value = OneLine(value);
    int existing = FindKey(section, key);
    if (existing >= 0) {
        TLine& old = FLines[existing];
        // The key keeps its spelling from the file, and the line is rebuilt from key and value,
        // losing its old blanks.
        old.Value = line.Value;
        old.Text = old.Key + "=" + old.Value;
        return;
    }
    line.Key = key;
    line.Text = key + "=" + line.Value;
    int head = FindSection(section);
    if (head < 0) {
        TLine sectionLine;
        sectionLine.LineKind = TLine::SectionHead;
        sectionLine.Section = section;
        sectionLine.Text = "[" + section + "]";
        // A missing section is appended at the end of the file together with its key.
        FLines.push_back(std::move(sectionLine));
        FLines.push_back(std::move(line));
        return;
    }
    // After the section's last line that is not blank, so that the blank lines before the
    // next section stay where they are.
    int at = SectionEnd(head);
    // Example: for [A], x=1, a blank line and [B], SectionEnd is 3; the blank line moves the
    // insertion point to 2, so the new key lands right after x=1.
    while (at > head + 1 && TrimBlanks(FLines[at - 1].Text).empty())
        --at;
    FLines.insert(FLines.begin() + at, std::move(line));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
    int head = FindSection(section);
    if (head >= 0)
        FLines.erase(FLines.begin() + head, FLines.begin() + SectionEnd(head));
}

void TIniFile::UpdateFile() {
    std::string text;
    for (const auto& line : FLines) {
        text += line.Text;
        // Writes CRLF after every line, the last one included.
        text += "\r\n";
    }
    try {
        // Only EFileError is reworded; any other exception passes through unchanged.
        SaveTextToFile(FFileName, text);
    } catch (const EFileError& e) {
        // Every failure is told as a failed write, with the system's reason kept.
        const std::string message = e.what(), named = FFileName.string() + ": ";
        // Example: "Cannot create file /x/a.ini: the file is read-only" becomes "Unable to write
        // to /x/a.ini: the file is read-only". When the file's name is not in the text, only the
        // first part remains.
        const std::size_t at = message.find(named);
        throw EFileError(
            "Unable to write to " + FFileName.string() +
            (at == std::string::npos ? std::string() : ": " + message.substr(at + named.size())));
    }
}
