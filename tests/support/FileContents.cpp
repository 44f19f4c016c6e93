/*
 * Moves whole files to and from byte strings in binary mode, so no line endings are translated.
 */
#include "tests/support/FileContents.h"

#include <fstream>
#include <iterator>

std::string ReadFileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteFileContents(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing first flushes the stream, so a failed flush also shows in fail().
    out.close();
    return !out.fail();
}
