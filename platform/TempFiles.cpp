/*
 * Builds names for temporary files that carry the writing process's id, and deletes leftovers
 * whose process has ended. RemoveStaleTemporaryFiles reads each name back with ProcessOf, probes
 * that id with ProcessIsGone, and unlinks only regular files owned by the effective user.
 */
#include "platform/TempFiles.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Suffix = ".tmp";

// The process id in a name of ours for program, or 0.
pid_t ProcessOf(std::string_view name, std::string_view program) {
    const std::string prefix = "." + std::string(program) + "-";
    // At least one character must lie between prefix and suffix.
    if (name.size() <= prefix.size() + Suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - Suffix.size()) != Suffix)
        return 0;
    name = name.substr(prefix.size(), name.size() - prefix.size() - Suffix.size());
    long long pid = 0;
    std::size_t i = 0;
    // At most 10 digits are read. Example: ".app-123-x.tmp" for program "app" leaves "123-x",
    // which reads as 123.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 10; ++i)
        pid = pid * 10 + (name[i] - '0');
    // Needs a digit, a '-' right after the digits, and a non-empty tag behind it.
    if (i == 0 || i + 1 >= name.size() || name[i] != '-')
        return 0;
    return static_cast<pid_t>(pid);
}

// Signal 0 only tests that the id exists. This process's own files never count as stale.
bool ProcessIsGone(pid_t pid) {
    // EPERM: it runs, as another user.
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string TemporaryFileName(std::string_view program, std::string_view tag) {
    return "." + std::string(program) + "-" + std::to_string(::getpid()) + "-" + std::string(tag) +
           std::string(Suffix);
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::string_view program) {
    // An empty folder means the current directory.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = ProcessOf(entry->d_name, program);
        // 0 means the name is not one of ours.
        if (pid <= 0 || !ProcessIsGone(pid))
            continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW makes a symbolic link fail S_ISREG, so it is neither followed nor
        // removed.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}
