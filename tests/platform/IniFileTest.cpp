/*
 * Tests that TIniFile reads names without regard to case, turns values into numbers and booleans,
 * cuts strings at 2047 characters and rewrites only what it was asked to change. Each test writes
 * a file into a TTempFolder, opens a TIniFile on it and reads through ReadString, ReadInteger or
 * ReadBool. Changes made with the Write methods are checked by calling UpdateFile and opening a
 * second TIniFile on the same path.
 */
#include "platform/IniFile.h"

#include "platform/Lines.h"
#include "tests/support/FileSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

} // namespace

TEST(IniFile, ReadsNamesWithoutRegardToCase) {
    TTempFolder dir;
    // The value of Mask holds '=', so only the first '=' on a line splits the name from the value.
    // The blanks around " RemovePageNumbers = 0 " are dropped from both sides.
    WriteFile(dir / "a.ini", "; comment\n[Import]\n  RemovePageNumbers = 0 \nMask=^a=b$\n[export]\nName=x\n");
    TIniFile ini(dir / "a.ini");
    EXPECT_TRUE(ini.SectionExists("IMPORT"));
    EXPECT_FALSE(ini.SectionExists("language"));
    EXPECT_TRUE(ini.ValueExists("import", "removepagenumbers"));
    EXPECT_FALSE(ini.ValueExists("export", "RemovePageNumbers")); // another section
    EXPECT_EQ(ini.ReadString("import", "REMOVEPAGENUMBERS", "d"), "0");
    EXPECT_EQ(ini.ReadString("import", "Mask", "d"), "^a=b$");
    EXPECT_EQ(ini.ReadString("import", "Missing", "d"), "d");
    // ReadSection gives the key names in file order, spelled as the file spells them.
    EXPECT_EQ(ini.ReadSection("import"), (std::vector<std::string>{"RemovePageNumbers", "Mask"}));
    // The value "0" reads as false even when the default is true.
    EXPECT_FALSE(ini.ReadBool("import", "RemovePageNumbers", true));
}

TEST(IniFile, NumbersAndBooleans) {
    const struct {
        const char* Value;
        // Decimal and 0x hex both read as 32-bit integers, and anything else gives the default.
        // "0xFFFFFFFF" fills all 32 bits and reads as -1, while "2147483648" and "0x100000000" do
        // not fit and give 77.
        int Expected; // with the default 77
    } cases[] = {
        {"12", 12},         {"-5", -5},
        {"0x1F", 31},       {"0X10", 16},
        {"0x0", 0},         {"yes", 77},
        {"", 77},           {"12abc", 77},
        {"0x", 77},         {"0xG", 77},
        {"1.5", 77},        {"2147483647", 2147483647},
        {"2147483648", 77}, {"-2147483648", -2147483647 - 1},
        {"0xFFFFFFFF", -1}, {"0x100000000", 77},
        {"258", 258},
    };
    TTempFolder dir;
    std::string text = "[n]\n";
    // Each case gets its own key, k0, k1 and so on, so one file holds them all.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].Value + "\n";
    WriteFile(dir / "n.ini", text);
    TIniFile ini(dir / "n.ini");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("n", "k" + std::to_string(i), 77), cases[i].Expected) << cases[i].Value;

    WriteFile(dir / "b.ini", "[b]\nyes=yes\nzero=0x0\ntwo=2\n");
    TIniFile b(dir / "b.ini");
    // "yes" is not a number, so ReadBool returns the default whichever it is, while "0x0" and "2"
    // read as numbers.
    EXPECT_TRUE(b.ReadBool("b", "yes", true));
    EXPECT_FALSE(b.ReadBool("b", "yes", false));
    EXPECT_FALSE(b.ReadBool("b", "zero", true));
    EXPECT_TRUE(b.ReadBool("b", "two", false));
    EXPECT_TRUE(b.ReadBool("b", "missing", true));
}

TEST(IniFile, StringsComeBackWithAtMost2047Characters) {
    TTempFolder dir;
    TIniFile ini(dir / "s.ini");
    ini.WriteString("s", "long", std::string(3000, 'x'));
    ini.UpdateFile();
    TIniFile again(dir / "s.ini");
    EXPECT_EQ(again.ReadString("s", "long", ""), std::string(2047, 'x'));
    // The 2047 limit cuts the default as well as the stored value.
    EXPECT_EQ(again.ReadString("s", "missing", std::string(3000, 'd')), std::string(2047, 'd'));
}

TEST(IniFile, WritingKeepsWhatItDoesNotChange) {
    TTempFolder dir;
    auto file = dir / "o.ini";
    WriteFile(file, "; kept\n[import]\nOther = kept as is \nRemovePageNumbers=0\n\n[language]\n"
                    "CurrentLanguageIndex=2\n");
    TIniFile ini(file);
    // The key is found despite the other case and is changed in place, keeping the spelling
    // "RemovePageNumbers".
    ini.WriteBool("IMPORT", "removepagenumbers", true); // existing key: in place, its spelling kept
    ini.WriteInteger("import", "SelectedQuestionNumberFormatIndex", -3); // new key: end of its section
    ini.WriteString("export", "DesignerExeLocation", "C:\\a b\\d.exe");  // new section: at the end
    ini.UpdateFile();
    // Every line of the rewritten file ends in CRLF. The comment and "Other = kept as is " stay as
    // they were, and the new key sits after the last key of its section, before the blank line.
    EXPECT_EQ(ReadFile(file),
              "; kept\r\n[import]\r\nOther = kept as is \r\nRemovePageNumbers=1\r\n"
              "SelectedQuestionNumberFormatIndex=-3\r\n\r\n[language]\r\nCurrentLanguageIndex=2\r\n"
              "[export]\r\nDesignerExeLocation=C:\\a b\\d.exe\r\n");
    TIniFile again(file);
    EXPECT_EQ(again.ReadInteger("import", "SelectedQuestionNumberFormatIndex", 0), -3);
    EXPECT_EQ(again.ReadString("export", "DesignerExeLocation", ""), "C:\\a b\\d.exe");
    EXPECT_EQ(again.ReadString("import", "Other", ""), "kept as is");
}

TEST(IniFile, ValueWithLineBreakStaysOneKey) {
    TTempFolder dir;
    TIniFile ini(dir / "v.ini");
    // The line breaks in the value must not make "[evil]" a section of its own when the file is
    // read back.
    ini.WriteString("s", "k", "a\r\n[evil]\r\nx=1");
    ini.UpdateFile();
    TIniFile again(dir / "v.ini");
    EXPECT_FALSE(again.SectionExists("evil"));
    EXPECT_EQ(again.ReadSection("s"), std::vector<std::string>{"k"});
}

TEST(IniFile, MissingFileIsEmptyAndUnwritableFileRaises) {
    TTempFolder dir;
    // The folder "none" does not exist. Reads give defaults and the write is taken, and only
    // UpdateFile fails, with the system's reason.
    TIniFile ini(dir / "none" / "x.ini");
    EXPECT_FALSE(ini.SectionExists("import"));
    EXPECT_EQ(ini.ReadInteger("import", "k", 5), 5);
    ini.WriteBool("import", "k", false);
    try {
        ini.UpdateFile();
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (dir / "none" / "x.ini").string() + ": No such file or directory");
    }
}
