// Makes an MP3 file longer than the committed fixtures, for tests that must catch a conversion
// midway: a sox signal (a sine tone unless told) through lame (128 kbit/s unless told).
#pragma once

#include <cstdlib>
#include <string>

// False when sox or lame is missing or fails.
inline bool MakeLongMp3(const std::string& path, int seconds, const std::string& signal = "sine 440",
                        const std::string& lameOptions = "-b 128") {
    const std::string command = "sox -q -n -r 44100 -c 2 -t wav - synth " + std::to_string(seconds) + " " +
                                signal + " 2>/dev/null | lame --quiet " + lameOptions + " - '" + path +
                                "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}
