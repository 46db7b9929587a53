#include "platform/Process.h"

#include "platform/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

class TSpawnActions {
public:
    TSpawnActions() { posix_spawn_file_actions_init(&FActions); }
    ~TSpawnActions() { posix_spawn_file_actions_destroy(&FActions); }
    posix_spawn_file_actions_t* Get() { return &FActions; }

private:
    posix_spawn_file_actions_t FActions;
};

std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        throw EProcessError("No program to run");
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions,
            const posix_spawnattr_t* attributes) {
    std::vector<char*> args = ArgPointers(argv);
    pid_t pid = 0;
    // A bare name is looked up on PATH; a name with a folder is taken as it is.
    bool search = argv[0].find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, args[0], actions, attributes, args.data(), environ)
                    : posix_spawn(&pid, args[0], actions, attributes, args.data(), environ);
    if (rc != 0)
        throw EProcessError("Cannot run " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Runs the program with standard output and error on one pipe and gives every chunk read to
// onChunk. The program is waited for whatever onChunk does.
template <class ChunkFn> int RunPiped(const std::vector<std::string>& argv, ChunkFn onChunk) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw EProcessError(std::string("Cannot create a pipe: ") + std::strerror(errno));
    TFileDescriptor readEnd(fds[0]), writeEnd(fds[1]);
    TSpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDERR_FILENO);
    pid_t pid = Spawn(argv, actions.Get(), nullptr);
    writeEnd.Close(); // the pipe closes when the program (and its children) are done with it

    struct TReaper {
        pid_t Pid;
        TFileDescriptor& ReadEnd;
        int ExitCode = -1;
        bool Done = false;
        ~TReaper() {
            if (!Done) {
                ReadEnd.Close(); // a program still writing gets SIGPIPE instead of blocking
                WaitForExit(Pid);
            }
        }
    } reaper{pid, readEnd};

    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        onChunk(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    readEnd.Close();
    reaper.Done = true;
    return WaitForExit(pid);
}

} // namespace

int ExecuteCommand(const std::vector<std::string>& argv) {
    return RunPiped(argv, [](std::string_view) {});
}

int ExecuteCommand(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    return RunPiped(argv, [&](std::string_view chunk) { output.append(chunk); });
}

int ExecuteCommand(const std::vector<std::string>& argv, const TLineHandler& onLine, bool rawOutput) {
    std::string line;
    bool pendingCR = false; // a CR at the end of what was read: CR LF or a lone CR
    auto endLine = [&](bool byLoneCR) {
        // Without raw mode a line ended by a lone CR is a progress display overwriting
        // itself, and is not handed over.
        if (!byLoneCR || rawOutput)
            onLine(line);
        line.clear();
    };
    int exitCode = RunPiped(argv, [&](std::string_view chunk) {
        for (char c : chunk) {
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n') {
                    endLine(false);
                    continue;
                }
                endLine(true);
            }
            if (c == '\r')
                pendingCR = true;
            else if (c == '\n')
                endLine(false);
            else
                line += c;
        }
    });
    if (pendingCR)
        endLine(true);
    else if (!line.empty())
        onLine(line);
    return exitCode;
}

void StartDetachedProcess(const std::vector<std::string>& argv) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid;
    try {
        pid = Spawn(argv, nullptr, &attributes);
    } catch (...) {
        posix_spawnattr_destroy(&attributes);
        throw;
    }
    posix_spawnattr_destroy(&attributes);
    // Reaped in the background, so that it leaves no zombie behind.
    std::thread([pid] { WaitForExit(pid); }).detach();
}
