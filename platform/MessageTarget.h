#pragma once
// Where a worker posts its completion message. The desktop window turns Post into a posted
// Qt event; the console front end into a queue it waits on. Post never blocks.
#include <cstdint>

constexpr unsigned WM_USER = 1024;
constexpr unsigned WM_EXAM_TASK_DONE = WM_USER + 1;   // 1025
constexpr unsigned WM_PDF_IMPORT_DONE = WM_USER + 2;  // 1026
constexpr unsigned WM_EXTRACTION_DONE = WM_USER + 10; // 1034

class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) = 0;
};
