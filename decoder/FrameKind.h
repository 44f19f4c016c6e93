// The kind of an MPEG audio frame, which one stream keeps from frame to frame.
#pragma once

struct FrameKind {
    int version = 0; // as libmpg123 numbers it (enum mpg123_version)
    int layer = 0;
    long sampleRate = 0;
    bool mono = false;

    bool operator==(const FrameKind&) const = default;
};
