#pragma once
// What the exam and export tests share: settings as a fresh install has them, without smart
// line-break removal (the text routines' own tests cover it), and a message target that
// keeps what it is posted.
#include "model/Exam.h"
#include "platform/MessageTarget.h"
#include "settings/FormatterSettings.h"

#include <condition_variable>
#include <mutex>
#include <vector>

inline TFormatterSettings TestSettings() {
    TFormatterSettings settings;
    settings.QuestionNumberFormats = DefaultQuestionNumberFormats();
    settings.PageNumberRegexMask = DefaultPageNumberRegexMask;
    settings.SmartLineBreakRemove = false;
    // The classic scan; the style recognition is tested on its own.
    settings.AutoDetectStyle = false;
    return settings;
}

struct TPosted {
    unsigned MessageId;
    std::intptr_t WParam, LParam;
    bool operator==(const TPosted&) const = default;
};

class TRecordingTarget : public IMessageTarget {
public:
    void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(FMutex);
        FPosted.push_back({messageId, wParam, lParam});
        FChanged.notify_all();
    }
    // The first message, once it is there.
    TPosted WaitFirst() {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return !FPosted.empty(); });
        return FPosted.front();
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(FMutex);
        return FPosted.size();
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TPosted> FPosted;
};
