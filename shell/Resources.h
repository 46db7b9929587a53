#pragma once
// Data compiled into the program and found by type and name, as resources of the program's
// own module. The table itself is generated at build time from the files of resources/.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

class EResNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TResourceEntry {
    const char* Type;
    const char* Name;
    const unsigned char* Data;
    std::size_t Size;
};

// The generated table.
extern const TResourceEntry ResourceTable[];
extern const std::size_t ResourceTableSize;

// The bytes of a resource; type and name are compared without regard to case, as resource
// names are. Raises EResNotFound ("Resource %s not found").
std::string_view FindResource(std::string_view type, std::string_view name);
bool ResourceExists(std::string_view type, std::string_view name);
