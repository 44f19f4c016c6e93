/*
 * Holds the program's strings in one constant table sorted by id and finds them by binary search.
 * An id without an entry gives an empty string, never null.
 */
#include "res/StringTable.h"

#include "res/resource.h"

#include <algorithm>
#include <array>

namespace {

struct StringEntry {
    unsigned int id;
    const char* text;
};

// Sorted by id, so a lookup is a binary search.
constexpr std::array kStrings{
    StringEntry{IDS_APP_TITLE, "Larkspur!"},
    StringEntry{IDS_SHELL_VERB, "Make WAV File..."},
    StringEntry{IDS_COLUMN_SOURCE, "MP3 Source File"},
    StringEntry{IDS_COLUMN_STATUS, "Status"},
    StringEntry{IDS_COMPLETE, "complete"},
    StringEntry{IDS_PENDING, "pending"},
    StringEntry{IDS_ERR_DECODER_INIT, "XAUDIO: cannot init decoder (%s)"},
    StringEntry{IDS_ERR_OUTPUT_OPEN, "XAUDIO: cannot instanciate output (%s)"},
    StringEntry{IDS_ERR_INPUT_OPEN, "XAUDIO: cannot open input (%s)"},
    StringEntry{IDS_PRIORITY_LOWEST, "Lowest"},
    StringEntry{IDS_PRIORITY_LOW, "Low"},
    StringEntry{IDS_PRIORITY_NORMAL, "Normal"},
    StringEntry{IDS_PRIORITY_HIGH, "High"},
    StringEntry{IDS_PRIORITY_HIGHEST, "Highest"},
    StringEntry{IDS_ERR_CONVERSION, "XAUDIO: conversion failed (%s)"},
    StringEntry{IDS_NO_MP3_IN_FOLDER, "No MP3 file in this folder"},
};

// Checked at compile time: an entry added out of order stops the build instead of making
// lower_bound miss strings.
static_assert(std::is_sorted(kStrings.begin(), kStrings.end(),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }));

} // namespace

const char* LoadStringResource(unsigned int id) {
    const auto it =
        std::lower_bound(kStrings.begin(), kStrings.end(), id,
                         [](const StringEntry& entry, unsigned int key) { return entry.id < key; });
    // lower_bound lands on the first id not below the key. A different id there, or the end, means
    // the id is absent: 57349 lands on 57351 and gives "".
    return (it != kStrings.end() && it->id == id) ? it->text : "";
}
