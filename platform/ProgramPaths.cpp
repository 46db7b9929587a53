/*
 * Finds the folder of the running executable from the /proc/self/exe link and picks the
 * configuration folder: the program folder when a probe file can be created there, otherwise a
 * per-user folder. ProgramFolder and ConfigFolder each work out their answer on their first call
 * and keep it for the rest of the process.
 */
#include "platform/ProgramPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Whether a file can be created in folder; access() is no answer for root or a read-only mount.
bool CanCreateFilesIn(const fs::path& folder) {
    // mkstemp replaces the six X's with a unique suffix, so the probe never clashes with an
    // existing file; it is removed at once.
    std::string name = (folder / ".orvane-write-test-XXXXXX").string();
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

fs::path UserConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, and HOME is used instead.
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        // With no HOME and no passwd entry, the folder becomes /tmp/.config.
        home = pw ? pw->pw_dir : "/tmp";
    }
    return fs::path(home) / ".config";
}

} // namespace

fs::path ProgramFolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // When the link cannot be read, the current folder at the first call is used, and it stays
        // for the process.
        return ec ? fs::current_path() : exe.parent_path();
    }();
    return folder;
}

fs::path ConfigFolderFor(const fs::path& programFolder) {
    if (CanCreateFilesIn(programFolder))
        return programFolder;
    fs::path folder = UserConfigHome() / "orvane";
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows when the settings are saved
    return folder;
}

fs::path ConfigFolder() {
    static const fs::path folder = ConfigFolderFor(ProgramFolder());
    return folder;
}
