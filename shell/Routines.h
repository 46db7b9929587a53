#pragma once
// Small file-system and shell routines shared across the program. Routines that take a path
// apart accept both '\' and '/' as separators and a drive colon, so Windows-style names such
// as C:\a\b.tar.gz are handled the same on every platform.
#include <filesystem>
#include <functional>
#include <string>

// Empties folder recursively: every file goes (read-only ones are made writable first),
// subfolders are emptied but kept, subfolders whose name begins with '.' are left alone.
// Failures are skipped; a missing or unreadable folder is left as it is.
void DeleteFolderContents(const std::filesystem::path& folder);

// path with every existing component spelled as the file system stores it. Components that
// do not exist keep the spelling given.
std::filesystem::path GetRealCasePath(const std::filesystem::path& path);

// A file name as typed: trimmed, made absolute against the current folder, respelled.
std::filesystem::path NormalizeFileName(const std::string& name);

// Opens a document, program or address with the desktop's default handler. The desktop
// program installs the handler; without one nothing is opened and the result is false.
using TShellOpenHandler = std::function<bool(const std::string& target)>;
void SetShellOpenHandler(TShellOpenHandler handler);
bool ShellOpen(const std::string& target);

// The folder for temporary files: the environment variable temp, else TEMP, else TMPDIR,
// else /tmp.
std::string GetTempVariable();
// GetTempVariable + "/orvane_temp-<user id>/": the work folder of PDF imports, with trailing
// separator. Pictures are read from it only while it is private to the user (IsPrivateFolder).
std::filesystem::path GetTempFolder();

// The name part of path without its extension (the text from the last dot of the name).
std::string ExtractFileNameOnly(const std::filesystem::path& path);

// The numbering prefix of an exported question (ExportNumberingFormat):
// 1 "12. ", 2 "Q12. ", 3 "Q12" + CR, 4 "Q.", anything else empty.
std::string GetNumberingPrefix(int format, int number);
