#include "cli/Orvanec.h"

#include <cstdio>
#include <exception>

namespace {

// Under the address sanitizer everything is freed, so that its leak check still means
// something; otherwise the process's end takes the exam's memory back.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LeaveToExit = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LeaveToExit = false;
#else
constexpr bool LeaveToExit = true;
#endif
#else
constexpr bool LeaveToExit = true;
#endif

} // namespace

int main(int argc, char** argv) {
    try {
        return RunOrvanec(std::vector<std::string>(argv + 1, argv + argc), LeaveToExit);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanec: %s\n", e.what());
        return ExitFailure;
    }
}
