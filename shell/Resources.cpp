/*
 * Finds compiled-in resources by scanning the generated table in order, matching type and name
 * without regard to ASCII letter case. The first matching entry wins. FindResource throws
 * EResNotFound where ResourceExists returns false.
 */
#include "shell/Resources.h"

#include <algorithm>

namespace {

bool SameText(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // The four-iterator std::equal returns false when the lengths differ, so a prefix never counts
    // as a match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

const TResourceEntry* Lookup(std::string_view type, std::string_view name) {
    for (std::size_t i = 0; i < ResourceTableSize; ++i)
        if (SameText(ResourceTable[i].Type, type) && SameText(ResourceTable[i].Name, name))
            return &ResourceTable[i];
    return nullptr;
}

} // namespace

std::string_view FindResource(std::string_view type, std::string_view name) {
    const TResourceEntry* entry = Lookup(type, name);
    if (!entry)
        throw EResNotFound("Resource " + std::string(name) + " not found");
    return {reinterpret_cast<const char*>(entry->Data), entry->Size};
}

bool ResourceExists(std::string_view type, std::string_view name) {
    return Lookup(type, name) != nullptr;
}
