#pragma once
// Running helper programs: an argument vector (never a shell), standard output and standard
// error together in one pipe, standard input inherited. The call returns when the output pipe
// has closed and the program has ended.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class EProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TLineHandler = std::function<void(const std::string&)>;

// argv[0] is the program: a path, or a name looked up on PATH. Returns the exit code (128 +
// signal number when it was killed by a signal). Raises EProcessError when the program
// cannot be started.
int ExecuteCommand(const std::vector<std::string>& argv);
// Hands over every output line without its end while the program runs. Lines end at LF, CR LF
// and a lone CR; a line ended by a lone CR (a progress display overwriting itself) is handed
// over only in raw mode. A last line without an end is handed over too.
int ExecuteCommand(const std::vector<std::string>& argv, const TLineHandler& onLine, bool rawOutput = false);
// The whole output as one text.
int ExecuteCommand(const std::vector<std::string>& argv, std::string& output);

// Starts a program that runs on by itself (no pipe, not waited for). Raises EProcessError
// when it cannot be started.
void StartDetachedProcess(const std::vector<std::string>& argv);
