#pragma once
// Private-profile files as the Windows profile functions read and write them: "[section]"
// lines, "key=value" lines, section and key names compared without regard to case.
// Lines we do not change (other keys, comments, other sections) are kept as they stand.
#include <filesystem>
#include <string>
#include <vector>

class TIniFile {
public:
    // Reads the file when it exists; a missing file is an empty profile. An unreadable
    // file raises EFileError.
    explicit TIniFile(std::filesystem::path file);

    const std::filesystem::path& FileName() const { return FFileName; }

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // The key names of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;

    // At most 2047 characters come back, as from the Windows profile functions.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal with 0x / 0X; anything else gives defaultValue.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // True when the integer value is not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Changes the profile in memory; a new key goes to the end of its section, a new
    // section to the end of the file. UpdateFile writes it.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value); // 1 / 0
    void EraseSection(const std::string& section);

    // Writes the profile with CR LF line ends to a temporary file beside it and renames it
    // over the old one. Raises EFileError ("Unable to write to %s").
    void UpdateFile();

private:
    struct TLine {
        std::string Text;    // the line as it stands in the file
        std::string Section; // for a section line: its name
        std::string Key;     // for a key line: its name
        std::string Value;   // for a key line: its value
        enum Kind { Other, SectionHead, KeyValue } LineKind = Other;
    };
    // Index of the section line, or -1; for the implicit part before the first section
    // nothing is found.
    int FindSection(const std::string& section) const;
    int FindKey(const std::string& section, const std::string& key) const;
    int SectionEnd(int sectionLine) const; // index after the section's last line

    std::filesystem::path FFileName;
    std::vector<TLine> FLines;
};
