// A walk over the frame headers of an MPEG-1 audio file, without decoding: does one stream of one
// kind run from the start (after ID3v2 tags) to the end (or to a trailing tag), frame after frame
// with nothing in between? Reads the file in large blocks, so that it costs little beside decoding.
#pragma once

#include "decoder/decoder.h"

#include <atomic>
#include <cstdint>

struct FrameWalk {
    bool unbroken = false; // one kind of frame, back to back, from the first to the end
    std::int64_t frames = 0;
    int layer = 0;
    long sampleRate = 0;
    bool mono = false;
};

// Walks `input` from its start. Polls `stop` between blocks and gives up once it is set.
FrameWalk WalkFrames(const XA_InputModule& module, XA_InputModuleState* input, const std::atomic<bool>& stop);
