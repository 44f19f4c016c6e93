/*
 * Checks how a WAV destination is derived from a source path. The file name's extension is
 * replaced with .wav, or the name is appended, or the name moves to a folder when iWavLoc is 1 and
 * the folder is not empty. The source's own path is never returned, and UniqueDestination numbers
 * names that are already taken. Table cases drive DestinationForSource, and a set of strings plays
 * the part of the files that exist.
 */
#include "conversion/DestinationName.h"

#include "tests/support/DoubleByteRule.h"

#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// iWavLoc 0 puts the WAV beside the source and ignores sWavLoc; 1 puts it in sWavLoc unless that
// is empty. expected is the exact string returned, including any number added to avoid the source.
struct NamingCase {
    const char* source;
    int iWavLoc;
    const char* sWavLoc;
    const char* expected;
};

TEST(DestinationName, ReplacesTheFileNamesExtensionOrGoesToTheFolder) {
    const std::array cases{
        NamingCase{"/music/Song.MP3", 0, "", "/music/Song.wav"},
        NamingCase{"/music/a.b.mp3", 0, "", "/music/a.b.wav"},
        NamingCase{"/music/track", 0, "", "/music/track.wav"},
        // A '.' in a folder name is no extension.
        NamingCase{"/music/Live.2001/track", 0, "", "/music/Live.2001/track.wav"},
        NamingCase{"Song.mp3", 0, "", "Song.wav"},
        NamingCase{"/music/Song.mp3", 1, "/srv/wav", "/srv/wav/Song.wav"},
        NamingCase{"/music/Song.mp3", 1, "/srv/wav/", "/srv/wav/Song.wav"},
        NamingCase{"/music/Live.2001/track", 1, "/srv/wav", "/srv/wav/track.wav"},
        NamingCase{"/music/Song.mp3", 1, "", "/music/Song.wav"},
        NamingCase{"/music/Song.mp3", 0, "/srv/wav", "/music/Song.wav"},
        // The source is never its own destination.
        NamingCase{"/music/x.wav", 0, "", "/music/x (2).wav"},
        NamingCase{"/music/x.wav", 1, "/music/", "/music/x (2).wav"},
        NamingCase{"/my music/\"quoted\" Ünïcode.mp3", 1, "/srv/wav", "/srv/wav/\"quoted\" Ünïcode.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.sWavLoc);
        EXPECT_EQ(DestinationForSource(c.source, c.iWavLoc, c.sWavLoc), c.expected);
    }
}

TEST(DestinationName, SeparatorsInsideDoubleByteCharactersDoNotCount) {
    // While the scoped rule holds, a '.' or '/' that trails a lead byte belongs to that character.
    // The first source therefore has no extension, so .wav is appended. The second keeps "x\x82/y"
    // as one file name placed in /w.
    const ScopedDoubleByteRule doubleByte;
    // "\x81." and "\x82/" are single characters.
    EXPECT_EQ(DestinationForSource("/m/a\x81.", 0, ""), "/m/a\x81..wav");
    EXPECT_EQ(DestinationForSource("/m/x\x82/y.mp3", 1, "/w"), "/w/x\x82/y.wav");
}

TEST(DestinationName, UniqueDestinationNumbersTakenNames) {
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    // With nothing taken the name comes back as given; otherwise numbering starts at 2 and goes up
    // past each taken name, inserted before the extension. Example: with Song.wav and Song (2).wav
    // taken, the result is Song (3).wav.
    EXPECT_EQ(UniqueDestination("/w/Song.wav", isTaken), "/w/Song.wav");
    taken.insert("/w/Song.wav");
    EXPECT_EQ(UniqueDestination("/w/Song.wav", isTaken), "/w/Song (2).wav");
    taken.insert("/w/Song (2).wav");
    EXPECT_EQ(UniqueDestination("/w/Song.wav", isTaken), "/w/Song (3).wav");
    // A name with no extension gets the number at its end, and the '.' in the folder /w.d is not
    // taken for an extension.
    taken.insert("/w.d/track");
    EXPECT_EQ(UniqueDestination("/w.d/track", isTaken), "/w.d/track (2)");
}

} // namespace
