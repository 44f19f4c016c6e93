// One MPEG audio stream decoded by libmpg123 into 16-bit PCM, read through an input module.
#pragma once

#include "decoder/FrameKind.h"
#include "decoder/decoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mpg123.h>
#include <vector>

// Where frames start in the input, as libmpg123 numbers them: entry i is frame i * step. Handed to
// a fresh handle, it lets a seek go straight to its frame instead of reading every frame before.
struct FrameIndex {
    std::vector<off_t> offsets;
    off_t step = 1;
};

// What a walk over every frame of a stream found out about cutting it into segments that decode,
// each by its own handle after a seek, exactly as the whole stream does in one go.
struct StreamSurvey {
    bool cuttable = false;
    std::int64_t totalSamples = 0; // sample frames of the whole output, estimated
    std::int64_t frameCount = 0;   // frames in the file, a tag frame included
    long samplesPerFrame = 0;
    // The output sample at which frame F begins is F * samplesPerFrame - firstFrameOffset.
    std::int64_t firstFrameOffset = 0;
    std::shared_ptr<const FrameIndex> index; // null when the walk and libmpg123 disagree

    std::int64_t FrameStart(std::int64_t frame) const { return frame * samplesPerFrame - firstFrameOffset; }
};

struct PcmFormat {
    long sampleRate = 0;
    int channels = 0;

    bool operator==(const PcmFormat&) const = default;
};

class MpegStream {
public:
    MpegStream() = default;
    MpegStream(const MpegStream&) = delete;
    MpegStream& operator=(const MpegStream&) = delete;
    ~MpegStream();

    // Opens the stream over an open input and reads until the first frame's format is known.
    // With `target`, everything is decoded into that format; otherwise the first frame's format
    // is kept for the whole stream. XA_ERROR_INPUT_NOT_MPEG when there is no MPEG audio frame.
    int Open(const XA_InputModule& module, XA_InputModuleState* input, const PcmFormat* target);

    // Decodes into `pcm` until it is full or the stream ends; `produced` tells how many bytes.
    // XA_SUCCESS, XA_END_OF_INPUT (possibly with a last few bytes) or an error. Damaged or
    // foreign data between two frames is skipped, however long, and counted.
    int Decode(unsigned char* pcm, std::size_t capacity, std::size_t& produced);

    void Close();

    // Walks every frame header of the input (without decoding) and tells whether the stream can
    // be cut: see the rule in the source. Gives up (not cuttable) once `stop` is set. The stream
    // is spent afterwards.
    StreamSurvey Survey(const std::atomic<bool>& stop);
    // Whether the frame last read is of a kind the survey can cut; a quick look before a survey.
    bool CurrentFrameCuttable() const;
    // How many frames libmpg123 expects the stream to have (from a tag or the file's size), or -1.
    std::int64_t ExpectedFrames() const;
    // Positions the stream so that the next Decode starts at output sample `sample`, finding the
    // frame through `index` (from a survey of the same input) when there is one.
    int SeekToSample(std::int64_t sample, const FrameIndex* index);

    PcmFormat Format() const { return m_format; }
    // Bytes of the input that the decoder has consumed.
    std::uint64_t Consumed() const { return m_offset; }
    // Bytes skipped between frames so far: damage, or foreign data inside the stream. What comes
    // before the first frame (a tag) or after the last one is not counted.
    std::uint64_t SkippedBytes() const { return m_skippedBytes; }

private:
    static mpg123_ssize_t ReadInput(void* self, void* buffer, std::size_t bytes);
    static off_t SeekInput(void* self, off_t offset, int whence);
    int AllowOnly(const PcmFormat& format);
    int ErrorCode(int mpg123Result) const;
    // Whether the frame just decoded belongs to the stream, counting the bytes skipped since the
    // last one that did.
    bool AcceptFrame(off_t number);

    mpg123_handle* m_handle = nullptr;
    const XA_InputModule* m_module = nullptr;
    XA_InputModuleState* m_input = nullptr;
    std::uint64_t m_offset = 0;
    int m_readError = XA_SUCCESS; // the input's error behind a failed read, kept for the caller
    bool m_endOfFile = false;     // the input has reported its end
    PcmFormat m_format;
    // Samples of the last decoded frame not yet handed out (libmpg123's own buffer).
    const unsigned char* m_frameSamples = nullptr;
    std::size_t m_frameBytes = 0;
    off_t m_frameNumber = -1;     // the last decoded frame's number, -1 before the first
    std::uint64_t m_frameEnd = 0; // where in the input the last accepted frame ended
    // and what kind of frame it was: a frame found in the middle of garbage that differs from the
    // stream's frames is garbage too
    FrameKind m_frameKind;
    bool m_inDamage = false; // data was skipped since the last accepted frame
    std::uint64_t m_skippedBytes = 0;
};
