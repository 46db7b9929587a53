/*
 * Draws the running step's status text, a 30-character bar and its percent on one terminal line,
 * rewriting the line in place after a carriage return. Status resets the percent to 0 and redraws.
 * Progress redraws only when the clamped percent changes. Finish wipes the line only if something
 * was drawn, and the destructor calls it.
 */
#include "cli/ConsoleProgress.h"

namespace {
constexpr int BarWidth = 30;
}

TConsoleProgress::~TConsoleProgress() {
    Finish();
}

void TConsoleProgress::Status(const std::string& text) {
    FStatus = text;
    FPercent = 0;
    Draw();
}

void TConsoleProgress::Progress(int position, int maximum) {
    if (maximum <= 0)
        return;
    // The product is taken in long long so that position * 100 cannot overflow int on a very long
    // source; the result is then clamped to 0..100.
    long long percent = static_cast<long long>(position) * 100 / maximum;
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    // FPercent starts at -1, so the first Progress call always draws, even at 0%.
    if (percent == FPercent)
        return;
    FPercent = static_cast<int>(percent);
    Draw();
}

void TConsoleProgress::Draw() {
    const int filled = FPercent * BarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(BarWidth - filled), '.');
    // \033[K clears what a longer status text left on the line.
    std::fprintf(FOut, "\r%s [%s] %3d%%\033[K", FStatus.c_str(), bar.c_str(), FPercent);
    std::fflush(FOut);
    FShown = true;
}

void TConsoleProgress::Finish() {
    if (!FShown)
        return;
    std::fputs("\r\033[K", FOut);
    std::fflush(FOut);
    FShown = false;
}
