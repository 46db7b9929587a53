#pragma once
// The progress bar of the console front end on a terminal: the running step's status text
// and a bar with its percentage, redrawn in place. Progress arrives once per source line, so
// the bar is drawn only when the percentage changes.
#include <cstdio>
#include <string>

class TConsoleProgress {
public:
    explicit TConsoleProgress(std::FILE* out) : FOut(out) {}
    ~TConsoleProgress();
    TConsoleProgress(const TConsoleProgress&) = delete;
    TConsoleProgress& operator=(const TConsoleProgress&) = delete;

    void Status(const std::string& text);
    void Progress(int position, int maximum);
    // Clears the bar's line, so that the next output starts on a clean one.
    void Finish();

private:
    void Draw();

    std::FILE* FOut;
    std::string FStatus;
    int FPercent = -1;
    bool FShown = false;
};
