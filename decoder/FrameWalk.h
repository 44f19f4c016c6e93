// A walk over the frame headers of an MPEG-1 audio file, without decoding: does one stream of one
// kind run from the start (after ID3v2 tags) to the end (or to a trailing tag), frame after frame
// with nothing in between? Reads the file in large blocks, so that it costs little beside decoding.
#pragma once

#include "decoder/FrameKind.h"
#include "decoder/decoder.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct FrameWalk {
    bool unbroken = false; // one kind of frame, back to back, from the first to the end
    std::int64_t frames = 0;
    FrameKind kind;
    // Where the frames picked by the walk's FrameSampling start in the file; empty when no frame
    // starts where the sampling begins.
    std::vector<std::uint64_t> sampledOffsets;
};

// Which frames' offsets a walk keeps: every `step`-th one, from the frame that starts at `first`.
struct FrameSampling {
    std::uint64_t first = 0;
    std::int64_t step = 1;
};

// Walks `input` from its start. Polls `stop` between blocks and gives up once it is set.
FrameWalk WalkFrames(const XA_InputModule& module, XA_InputModuleState* input, FrameSampling sampling,
                     const std::atomic<bool>& stop);
