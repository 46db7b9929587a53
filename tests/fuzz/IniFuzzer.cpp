// libFuzzer entry for the INI file: the input is orvane.ini, read as the program reads it (every
// key of every section, then the settings object), written back and read again, which must give
// the same settings. Built by scripts/fuzz.sh.
#include "platform/IniFile.h"
#include "platform/Lines.h"
#include "settings/FormatterSettings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder of this process's own for the INI file and the list files beside it.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("orvane-ini-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
        std::atexit([] { fs::remove_all(Folder()); });
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path ini = Folder() / SettingsFileName;
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        // Every section the input names, and the program's own.
        std::vector<std::string> sections = {"import", "export", "advanced", "window"};
        for (const std::string& line :
             SplitLines(std::string_view(reinterpret_cast<const char*>(data), size))) {
            const std::string trimmed = Trim(line);
            if (!trimmed.empty() && trimmed[0] == '[')
                sections.push_back(trimmed.substr(1, trimmed.find(']') - 1));
        }
        TIniFile file(ini);
        for (const std::string& section : sections) {
            for (const std::string& key : file.ReadSection(section)) {
                (void)file.ReadString(section, key, "");
                (void)file.ReadInteger(section, key, -1);
                (void)file.ReadBool(section, key, false);
            }
        }
    }
    TFormatterSettings settings;
    settings.LoadFromFile(ini);
    settings.SaveToFile(ini);
    TFormatterSettings again;
    again.LoadFromFile(ini);
    if (again.ExportNumberingFormat != settings.ExportNumberingFormat ||
        again.QuestionNumberFormats != settings.QuestionNumberFormats ||
        again.PageNumberRegexMask != settings.PageNumberRegexMask)
        __builtin_trap(); // what was written does not read back
    for (const char* list : {RunningTitlesFileName, QuestionNumbersFileName, ReplaceItemsFileName})
        fs::remove(Folder() / list);
    return 0;
}
