/*
 * Creates a temporary folder for each test and removes it afterwards, and reads and writes whole
 * files in binary mode; a failure to create the folder or to read or write a file raises
 * std::runtime_error.
 */
#include "tests/support/FileSupport.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

TTempFolder::TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside pattern's own buffer, which is then kept as the
    // path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(FPath, ec);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing first flushes the buffered bytes, so a failed write shows in the stream state.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}
