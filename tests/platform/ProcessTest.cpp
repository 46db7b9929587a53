#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Lines(const std::string& script, bool raw) {
    std::vector<std::string> lines;
    ExecuteCommand(
        {"/bin/sh", "-c", script}, [&](const std::string& line) { lines.push_back(line); }, raw);
    return lines;
}

using TLines = std::vector<std::string>;

} // namespace

TEST(Process, LineHandlerSplitsAtEveryLineEnd) {
    const char* script = R"(printf 'a\nb\r\nPage-1\rPage-2\r\n\nlast')";
    EXPECT_EQ(Lines(script, true), (TLines{"a", "b", "Page-1", "Page-2", "", "last"}));
    // Without raw mode the line overwritten by a lone CR is not handed over.
    EXPECT_EQ(Lines(script, false), (TLines{"a", "b", "Page-2", "", "last"}));
    // A CR LF split between two reads is still one line end; a lone CR at the end counts in raw mode.
    EXPECT_EQ(Lines(R"(printf 'x\r'; sleep 0.2; printf '\ny\r')", true), (TLines{"x", "y"}));
}

TEST(Process, OutputAndErrorShareOnePipeAndTheExitCodeComesBack) {
    std::string output = "old";
    EXPECT_EQ(ExecuteCommand({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, output), 3);
    EXPECT_EQ(output, "out\nerr\n");
    EXPECT_EQ(ExecuteCommand({"/bin/sh", "-c", "exit 0"}), 0);
    EXPECT_EQ(ExecuteCommand({"/bin/sh", "-c", "kill -9 $$"}), 128 + 9);
}

TEST(Process, ArgumentsReachTheProgramUntouched) {
    std::string output;
    // printf is found on PATH; no shell sees the arguments.
    ExecuteCommand({"printf", "%s|", "a b", "$HOME;x", "\"q\"", "*"}, output);
    EXPECT_EQ(output, "a b|$HOME;x|\"q\"|*|");
}

TEST(Process, ProgramThatCannotStartRaises) {
    try {
        ExecuteCommand({"/nonexistent/pdftohtml", "x"});
        FAIL() << "no exception";
    } catch (const EProcessError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("/nonexistent/pdftohtml"), std::string::npos) << message;
        EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    }
    EXPECT_THROW(ExecuteCommand({}), EProcessError);
    EXPECT_THROW(StartDetachedProcess({"no-such-program-anywhere"}), EProcessError);
}

TEST(Process, HandlerThatThrowsDoesNotHangOnAProgramStillWriting) {
    EXPECT_THROW(ExecuteCommand({"yes"}, [](const std::string&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}
