#pragma once
// Where the program's own files are: the folder of the running executable, and the folder of
// the configuration files.
#include <filesystem>

// The folder of /proc/self/exe.
std::filesystem::path ProgramFolder();

// The program folder when files can be created in it (a portable install, the build tree);
// otherwise $XDG_CONFIG_HOME/orvane, or ~/.config/orvane, created when missing.
std::filesystem::path ConfigFolder();

// The same choice for a given program folder (ConfigFolder computes it once for the real one).
std::filesystem::path ConfigFolderFor(const std::filesystem::path& programFolder);
