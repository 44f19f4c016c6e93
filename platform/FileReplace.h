// Replacing a small file whole: the new text goes to a temporary file beside it, which is renamed
// over the old one, so a reader sees either the old file or the new one, never half of either.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Writes `text` to `path` with the permissions `mode` (creating the missing folders above it).
// A symbolic link at `path` keeps pointing where it did: the file it names is replaced. False when
// it could not be written; then nothing at `path` has changed. A file that already holds exactly
// `text` with `mode` is not written again.
bool ReplaceFileWith(const std::string& path, std::string_view text, mode_t mode);

// Removes the file; true also when there was none.
bool RemoveFileIfPresent(const std::string& path);
