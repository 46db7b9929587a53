#pragma once
// Runs one of our programs as a script would: an argument vector (no shell), standard output and
// error caught in files of a test folder, and temp pointing at that folder, so that whatever the
// program keeps in the temporary folder stays inside the test's own.
#include "tests/support/FileSupport.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TRunResult {
    int Exit = -1; // -1 when the program did not end by itself
    std::string Out, Err;
};

// args[0] is the program's path.
inline TRunResult RunProgram(const TTempFolder& folder, const std::vector<std::string>& args) {
    const std::filesystem::path out = folder / "stdout", err = folder / "stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::setenv("temp", folder.Path().c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    TRunResult result;
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadFile(out);
    result.Err = ReadFile(err);
    std::error_code ec;
    std::filesystem::remove(out, ec);
    std::filesystem::remove(err, ec);
    return result;
}
