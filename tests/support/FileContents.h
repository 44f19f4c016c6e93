// Whole files as byte strings, for tests that prepare inputs and compare outputs.
#pragma once

#include <filesystem>
#include <string>

// Everything in the file at `path`; empty when it cannot be read.
std::string ReadFileContents(const std::filesystem::path& path);
// Replaces the file at `path` with `bytes`; false when it cannot be written.
bool WriteFileContents(const std::filesystem::path& path, const std::string& bytes);
