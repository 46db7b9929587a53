#pragma once
// Letter case as file extensions, HTML tags and markers need it: only A to Z change, so that a
// byte of any code page above 127 stays what it is.
#include <string>
#include <string_view>

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ToLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}
