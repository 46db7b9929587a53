#pragma once
// Temporary files of our own naming, ".<program>-<pid>-<tag>.tmp", written beside the file they
// become and renamed over it when complete. A process killed meanwhile leaves its file behind
// (as large as the document), so a later save into the same folder removes those whose process
// is gone. The name is short whatever the target is called, so it always fits the file system.
//
// Plain C++ and POSIX: brasko, which links nothing of the program's core, uses it too.
#include <filesystem>
#include <string>
#include <string_view>

// ".<program>-<this process's id>-<tag>.tmp"
std::string TemporaryFileName(std::string_view program, std::string_view tag);

// Removes the files in folder named as TemporaryFileName names them for program, that belong to
// the user and whose process no longer runs. Failures are skipped.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::string_view program);
