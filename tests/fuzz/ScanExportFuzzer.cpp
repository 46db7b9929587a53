// libFuzzer entry for the scan and both exports: the input is a dump, scanned with the settings
// of a fresh install (smart line-break removal on and off by the input's first byte), then
// written as normalized text and as RTF in memory. Built by scripts/fuzz.sh.
#include "model/Exam.h"
#include "model/Question.h"
#include "platform/RegExpr.h"
#include "platform/RichDocument.h"
#include "platform/RtfWriter.h"
#include "settings/FormatterSettings.h"

#include <cstdint>
#include <string_view>

namespace {

TFormatterSettings Settings(bool smart) {
    TFormatterSettings settings;
    settings.QuestionNumberFormats = DefaultQuestionNumberFormats();
    settings.PageNumberRegexMask = DefaultPageNumberRegexMask;
    settings.SmartLineBreakRemove = smart;
    settings.RemoveRunningTitles = smart;
    settings.RunningTitles = {"Orvane Sample Exam Guide"};
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFormatterSettings smart = Settings(true), plain = Settings(false);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    TExam exam;
    exam.Settings = size > 0 && (data[0] & 1) ? &smart : &plain;
    TStrings lines = SplitLines(input);
    exam.Scan(lines);

    TStrings text;
    int counter = 1;
    if (exam.Description())
        exam.Description()->AppendText(text, counter);
    for (int k = 0; k < exam.QuestionCount(); ++k) {
        exam.Question(k).SetExporting(true);
        exam.Question(k).AppendText(text, counter);
        exam.Question(k).SetExporting(false);
    }
    (void)LinesText(text);

    TRichDocument document;
    if (exam.BuildDocument(document))
        (void)DocumentToRtf(document);
    return 0;
}
