// libFuzzer entry for the list files: the input is read as the program's list files are (the
// replacement list, applied to a sample dump within a short time budget) and as brasko's list of
// images. Built by scripts/fuzz.sh.
#include "converter/Converter.h"
#include "model/Preprocessor.h"
#include "platform/Lines.h"
#include "platform/RegExpr.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const TStrings lines = SplitLines(input.substr(0, input.find('\0')));

    TPreprocessor preprocessor;
    preprocessor.LoadFromStrings(lines);
    TStrings saved;
    preprocessor.SaveToStrings(saved);
    if (saved.size() != lines.size() / 2 * 2)
        __builtin_trap(); // pairs lost on the way
    try {
        (void)preprocessor.Apply("Intro\r\nQUESTION NO: 1\r\nWhat is 2 + 2?\r\nA. 3\r\nB. 4\r\nAnswer: B\r\n",
                                 std::chrono::milliseconds(50));
    } catch (const ERegExpr&) {
        // an invalid template, or one over the budget: both are told to the user
    }

    for (const std::string& line : SplitListLines(input))
        (void)JPEGFileName(line);
    return 0;
}
