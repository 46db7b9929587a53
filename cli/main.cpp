#include "cli/Orvanec.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        return RunOrvanec(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanec: %s\n", e.what());
        return ExitFailure;
    }
}
