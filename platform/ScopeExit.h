#pragma once
// Runs an action when the block it stands in is left, however it is left: how the program puts
// back a modifier, a flag, a number or the cursor that it changed for the length of a block,
// so that an exception on the way leaves nothing changed behind.
#include <utility>

template <class F> class [[nodiscard]] TScopeExit {
public:
    explicit TScopeExit(F action) : FAction(std::move(action)) {}
    ~TScopeExit() { FAction(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FAction;
};
