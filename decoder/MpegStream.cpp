#include "decoder/MpegStream.h"

#include "decoder/FrameWalk.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBothChannelCounts = MPG123_MONO | MPG123_STEREO;
// Once a frame has decoded, damage of any length is skipped to reach the next one. Until then
// libmpg123's own limit applies, so that a file that is no MPEG audio at all fails quickly.
constexpr long kUnlimitedResync = -1;

// Frames decoded and dropped before the first sample after a seek. Layer III frames borrow up to
// 511 bytes from the frames before them (the bit reservoir); 12 frames cover that even at the
// lowest MPEG-1 bit rate. The count is even, so that the first decoded frame of a segment that
// starts at an even frame is even too (see CanCutExactly).
constexpr long kSeekPrerollFrames = 12;

// Whether a seek to any even frame of a stream of this kind, with kSeekPrerollFrames, decodes
// the same samples as a decode from the start. Measured with libmpg123 1.31: true for MPEG-1
// Layer II and III (stereo at any frame; mono only when the first decoded frame is even, as the
// synthesis filter's phase then matches). MPEG-2 and 2.5 Layer III differ in single samples at
// most seek points whatever the pre-roll, with no rule found that holds for every file; Layer I
// was not measured, and free-format streams have no fixed frame size to check. Those are
// decoded in one piece.
bool CanCutExactly(const mpg123_frameinfo& kind) {
    return kind.version == MPG123_1_0 && (kind.layer == 2 || kind.layer == 3) && kind.bitrate > 0;
}

// What libmpg123 tells of a frame, as the kind that a stream keeps.
FrameKind KindOf(const mpg123_frameinfo& info) {
    return FrameKind{info.version, info.layer, info.rate, info.mode == MPG123_M_MONO};
}

// Two frames far enough in that the encoder delay of a gapless stream (at most 4095 samples plus
// the decoder's 529) lies before them, where libmpg123 counts output samples steadily.
constexpr std::int64_t kOffsetFrame = 8;

// Frames between two entries of a FrameIndex: a seek reads at most this many frame headers past
// its entry, and an index of an hour of audio stays small enough to copy into every handle.
constexpr off_t kIndexStep = 16;

} // namespace

MpegStream::~MpegStream() {
    Close();
}

void MpegStream::Close() {
    if (m_handle != nullptr) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
    m_module = nullptr;
    m_input = nullptr;
    m_offset = 0;
    m_readError = XA_SUCCESS;
    m_endOfFile = false;
    m_format = PcmFormat{};
    m_frameSamples = nullptr;
    m_frameBytes = 0;
    m_frameNumber = -1;
    m_frameEnd = 0;
    m_skippedBytes = 0;
}

int MpegStream::AllowOnly(const PcmFormat& format) {
    mpg123_format_none(m_handle);
    return mpg123_format(m_handle, format.sampleRate, format.channels, MPG123_ENC_SIGNED_16) == MPG123_OK
               ? XA_SUCCESS
               : XA_ERROR_INTERNAL;
}

int MpegStream::ErrorCode(int mpg123Result) const {
    if (m_readError != XA_SUCCESS) {
        return m_readError;
    }
    switch (mpg123Result) {
    case MPG123_OUT_OF_MEM:
        return XA_ERROR_OUT_OF_MEMORY;
    case MPG123_ERR_READER:
        // On an input that cannot seek (a pipe) that ends inside a frame, libmpg123 fails to step
        // back over the cut-off frame; every whole frame before it has been decoded.
        return m_endOfFile ? XA_END_OF_INPUT : XA_ERROR_INPUT_READ_FAILED;
    default:
        return XA_ERROR_INTERNAL;
    }
}

int MpegStream::Open(const XA_InputModule& module, XA_InputModuleState* input, const PcmFormat* target) {
    Close();
    int result = MPG123_OK;
    m_handle = mpg123_new(nullptr, &result);
    if (m_handle == nullptr) {
        return result == MPG123_OUT_OF_MEM ? XA_ERROR_OUT_OF_MEMORY : XA_ERROR_INTERNAL;
    }
    m_module = &module;
    m_input = input;
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(m_handle, MPG123_PREFRAMES, kSeekPrerollFrames, 0.0);

    int rc = XA_SUCCESS;
    if (target != nullptr) {
        rc = AllowOnly(*target);
    } else {
        // Any native rate and channel count, always as 16-bit samples.
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        mpg123_format_none(m_handle);
        for (std::size_t i = 0; i < rateCount; ++i) {
            mpg123_format(m_handle, rates[i], kBothChannelCounts, MPG123_ENC_SIGNED_16);
        }
    }
    if (rc != XA_SUCCESS ||
        mpg123_replace_reader_handle(m_handle, ReadInput, SeekInput, nullptr) != MPG123_OK ||
        mpg123_open_handle(m_handle, this) != MPG123_OK) {
        return ErrorCode(mpg123_errcode(m_handle));
    }

    long sampleRate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &sampleRate, &channels, &encoding) != MPG123_OK) {
        const int error = mpg123_errcode(m_handle);
        if (m_readError != XA_SUCCESS || error == MPG123_OUT_OF_MEM) {
            return ErrorCode(error);
        }
        return XA_ERROR_INPUT_NOT_MPEG;
    }
    m_format = PcmFormat{sampleRate, channels};
    // From here on libmpg123 converts frames of another rate or channel count into this format.
    return target != nullptr ? XA_SUCCESS : AllowOnly(m_format);
}

int MpegStream::Decode(unsigned char* pcm, std::size_t capacity, std::size_t& produced) {
    produced = 0;
    for (;;) {
        const std::size_t count = std::min(m_frameBytes, capacity - produced);
        if (count != 0) {
            std::memcpy(pcm + produced, m_frameSamples, count);
            produced += count;
            m_frameSamples += count;
            m_frameBytes -= count;
        }
        if (produced == capacity) {
            return XA_SUCCESS;
        }
        off_t number = 0;
        unsigned char* samples = nullptr;
        std::size_t bytes = 0;
        const int result = mpg123_decode_frame(m_handle, &number, &samples, &bytes);
        if (m_readError != XA_SUCCESS) {
            // libmpg123 takes a failed read for the end of the stream; it is not.
            return m_readError;
        }
        switch (result) {
        case MPG123_OK:
            if (AcceptFrame(number)) {
                m_frameSamples = samples;
                m_frameBytes = bytes;
            }
            break;
        case MPG123_NEW_FORMAT: {
            long sampleRate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(m_handle, &sampleRate, &channels, &encoding);
            if (PcmFormat{sampleRate, channels} != m_format) {
                return XA_ERROR_INTERNAL;
            }
            break;
        }
        case MPG123_DONE:
            return XA_END_OF_INPUT;
        default:
            return ErrorCode(mpg123_errcode(m_handle));
        }
    }
}

bool MpegStream::AcceptFrame(off_t number) {
    const auto position = static_cast<std::uint64_t>(mpg123_framepos(m_handle));
    mpg123_frameinfo info{};
    mpg123_info(m_handle, &info);
    const FrameKind kind = KindOf(info);
    const bool follows = m_frameNumber >= 0 && number == m_frameNumber + 1;
    m_frameNumber = number;
    if (!follows) {
        // The first frame, or the first after a seek: nothing to compare with.
        mpg123_param(m_handle, MPG123_RESYNC_LIMIT, kUnlimitedResync, 0.0);
    } else {
        m_inDamage = m_inDamage || position != m_frameEnd;
        if (m_inDamage && kind != m_frameKind) {
            // libmpg123 takes any plausible header for a new stream glued on; inside damage it is
            // a chance pattern in the garbage. A real change of stream comes without a gap.
            return false;
        }
        if (m_inDamage) {
            m_skippedBytes += position - m_frameEnd;
        }
    }
    m_inDamage = false;
    m_frameEnd = position + static_cast<std::uint64_t>(info.framesize);
    m_frameKind = kind;
    return true;
}

StreamSurvey MpegStream::Survey(const std::atomic<bool>& stop) {
    StreamSurvey survey;
    mpg123_frameinfo kind{};
    if (mpg123_info(m_handle, &kind) != MPG123_OK || !CanCutExactly(kind)) {
        return survey;
    }
    survey.samplesPerFrame = mpg123_spf(m_handle);
    // Where libmpg123 puts the first sample of a frame in its (gapless) output.
    const auto startOf = [&](std::int64_t frame) -> std::int64_t {
        return mpg123_seek_frame(m_handle, static_cast<off_t>(frame), SEEK_SET) < 0 ? -1
                                                                                    : mpg123_tell(m_handle);
    };
    const std::int64_t offsetFrameStart = startOf(kOffsetFrame);
    const std::int64_t nextFrameStart = startOf(kOffsetFrame + 1);
    if (survey.samplesPerFrame <= 0 || offsetFrameStart < 0 ||
        nextFrameStart - offsetFrameStart != survey.samplesPerFrame) {
        return survey;
    }
    survey.firstFrameOffset = kOffsetFrame * survey.samplesPerFrame - offsetFrameStart;

    // Where libmpg123's frame 0 starts, as it found it while seeking above: the walk also counts a
    // Xing/Info tag frame before it, which libmpg123 does not.
    off_t* known = nullptr;
    off_t knownStep = 0;
    std::size_t knownFill = 0;
    const bool anchored =
        mpg123_index(m_handle, &known, &knownStep, &knownFill) == MPG123_OK && knownFill > 0;
    const FrameSampling sampling{anchored ? static_cast<std::uint64_t>(known[0]) : UINT64_MAX, kIndexStep};

    // The whole file must be one unbroken stream of that kind.
    if (m_module->seek(m_input, 0, SEEK_SET) != 0) {
        return survey;
    }
    const FrameWalk walk = WalkFrames(*m_module, m_input, sampling, stop);
    if (!walk.unbroken || walk.kind != KindOf(kind) || walk.frames < 4 * kOffsetFrame) {
        return survey;
    }
    survey.frameCount = walk.frames;
    // An estimate (the walk counts a tag frame too, and no encoder padding): the last segment
    // runs to the stream's end whatever this says.
    survey.totalSamples = walk.frames * survey.samplesPerFrame - survey.firstFrameOffset;
    if (!walk.sampledOffsets.empty()) {
        survey.index = std::make_shared<FrameIndex>(FrameIndex{
            std::vector<off_t>(walk.sampledOffsets.begin(), walk.sampledOffsets.end()), kIndexStep});
    }
    survey.cuttable = true;
    return survey;
}

bool MpegStream::CurrentFrameCuttable() const {
    mpg123_frameinfo kind{};
    return m_handle != nullptr && mpg123_info(m_handle, &kind) == MPG123_OK && CanCutExactly(kind);
}

std::int64_t MpegStream::ExpectedFrames() const {
    return m_handle != nullptr ? std::max<std::int64_t>(-1, mpg123_framelength(m_handle)) : -1;
}

int MpegStream::SeekToSample(std::int64_t sample, const FrameIndex* index) {
    // libmpg123 copies the entries; it only takes them through a pointer to mutable data.
    if (index != nullptr && mpg123_set_index(m_handle, const_cast<off_t*>(index->offsets.data()), index->step,
                                             index->offsets.size()) != MPG123_OK) {
        return ErrorCode(mpg123_errcode(m_handle));
    }
    if (mpg123_seek(m_handle, static_cast<off_t>(sample), SEEK_SET) < 0) {
        return ErrorCode(mpg123_errcode(m_handle));
    }
    return XA_SUCCESS;
}

mpg123_ssize_t MpegStream::ReadInput(void* self, void* buffer, std::size_t bytes) {
    auto& stream = *static_cast<MpegStream*>(self);
    const long got = stream.m_module->read(stream.m_input, buffer, bytes);
    if (got < 0) {
        stream.m_readError = static_cast<int>(got);
        return -1;
    }
    stream.m_offset += static_cast<std::uint64_t>(got);
    stream.m_endOfFile = stream.m_endOfFile || (got == 0 && bytes > 0);
    return got;
}

off_t MpegStream::SeekInput(void* self, off_t offset, int whence) {
    auto& stream = *static_cast<MpegStream*>(self);
    const std::int64_t position = stream.m_module->seek(stream.m_input, offset, whence);
    if (position < 0) {
        return -1;
    }
    stream.m_offset = static_cast<std::uint64_t>(position);
    return static_cast<off_t>(position);
}
