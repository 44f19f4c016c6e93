// One input decoded by several threads at once: the output is cut into segments at frame
// boundaries, each decoded by its own libmpg123 handle and written at its own offset of the
// output, with the same samples as a decode from start to end.
//
// The thread that plays (the worker) decodes the first segment with the stream it opened. Helper
// threads run on cores borrowed through XA_HelperCores: the first one surveys the stream (is it
// cuttable, how long is it), then each takes the second half of the largest remaining segment.
// A thread that finishes takes another half, so cores that become free late still help. The
// output's data length always covers exactly the samples written without gaps from the start.
#pragma once

#include "decoder/MpegStream.h"
#include "decoder/decoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct SegmentedDecodeSetup {
    const XA_InputModule* inputModule = nullptr;
    std::string inputName;
    std::uint64_t inputBytes = 0;
    const XA_OutputModule* outputModule = nullptr;
    XA_OutputModuleState* output = nullptr;
    unsigned int blockAlign = 0; // bytes of one sample frame
    PcmFormat format;
    XA_HelperCores cores{};
    unsigned int segmentCount = 0; // 0: split as threads come free; otherwise exactly that many
};

class SegmentedDecode {
public:
    // `stream` is the worker's stream, open and decoding from the first sample; it stays the
    // caller's, and is used only from the worker's calls.
    SegmentedDecode(SegmentedDecodeSetup setup, MpegStream& stream);
    SegmentedDecode(const SegmentedDecode&) = delete;
    SegmentedDecode& operator=(const SegmentedDecode&) = delete;
    ~SegmentedDecode();

    // Whether a stream of about `frames` frames (negative: not known) is long enough for a helper
    // to take a part of it.
    static bool LongEnoughToSplit(std::int64_t frames);

    // Cuts the input into the fixed count of segments, when that count was asked for: surveys
    // the stream first, on the calling thread. Call once before the first Step.
    void PlanFixedSegments();

    // One step of the worker: writes `bytes` of samples that the worker's stream decoded (the
    // stream's `decoded` result with them), then takes more work, or waits briefly for the
    // helpers when none is left. XA_SUCCESS, XA_STEP_NO_SAMPLES (waited), XA_END_OF_INPUT
    // (everything written) or an error. `needSamples` tells whether the worker should decode
    // more from its stream for the next step.
    int Step(const unsigned char* pcm, std::size_t bytes, int decoded, bool& needSamples);

    // The stream the worker decodes its current segment from.
    MpegStream& WorkerStream();

    // How many bytes the worker should decode for its next step, out of `capacity`.
    std::size_t WorkerWantedBytes(std::size_t capacity) const {
        return m_workerSegment ? WantedBytes(*m_workerSegment, capacity) : 0;
    }

    // Ends the helpers' work and waits for them; the output keeps the gapless prefix.
    void Stop();

    // Runs `body` while no thread changes the output's length.
    template <class Body>
    auto WithOutputLocked(Body body) {
        std::lock_guard guard(m_lock);
        return body();
    }

    // Bytes of PCM written without gaps from the start.
    std::uint64_t ContiguousBytes() const { return m_contiguousBytes.load(); }
    // Bytes of input decoded so far, rising only; `streamPosition` is the worker stream's own
    // figure, used until the stream's length is known.
    std::uint64_t InputPosition(std::uint64_t streamPosition);

private:
    struct Segment {
        std::int64_t begin;  // first sample frame
        std::int64_t cursor; // next sample frame to write
        std::int64_t end;    // one past the last; only an estimate while `last`
        bool taken;
        bool last; // runs to the stream's end, wherever that turns out to be
    };

    void HelperMain(std::optional<int> nice);
    void BorrowHelpers();
    // Surveys the stream, or waits for the helper that does; whether the stream can be cut.
    bool SurveyOnce();
    // The survey's frame index for seeks, or null.
    const FrameIndex* SeekIndexLocked() const;
    // Decodes a segment with a stream of its own, from its cursor to its end, or to a little
    // past where the helper yields; `yielded` tells which. `buffers` holds two blocks of
    // kHelperPcmBytes: while another thread writes to the output, the helper keeps one decoded
    // block back and decodes the next into the other, instead of waiting for the file.
    int DecodeSegment(std::size_t segment, unsigned char* buffers, bool& yielded);
    // How much of `capacity` to decode for a segment whose next `heldBytes` are decoded but not
    // written yet: whole sample frames, not past its end.
    std::size_t WantedBytes(std::size_t segment, std::size_t capacity, std::size_t heldBytes = 0) const;
    // Whether this helper should give its core back: the lender wants more cores back than
    // helpers are already giving. Counts the helper as giving when it says yes.
    bool ShouldYield();
    // Ends `segment` at an even frame a little ahead and leaves the rest to whoever is free.
    void YieldRest(std::size_t segment);
    // Writes the next `bytes` of a segment at its cursor and moves the cursor on.
    int Write(std::size_t segment, const unsigned char* pcm, std::size_t bytes, bool& done);
    // The same, for a caller that holds m_fileLock.
    int WriteHoldingFile(std::size_t segment, const unsigned char* pcm, std::size_t bytes, bool& done);
    // The stream of `segment` has ended: XA_SUCCESS when that ends the segment, else an error.
    int EndOfStream(std::size_t segment);
    void Fail(int rc);

    void UpdateContiguousLocked();
    bool AllWrittenLocked() const;
    std::optional<std::size_t> LargestSplittableLocked() const;
    bool HasWorkForAHelperLocked() const;
    // A segment for a thread that has none: an untaken one, or the second half of the largest.
    std::optional<std::size_t> TakeWorkLocked();

    class OwnInput;

    SegmentedDecodeSetup m_setup;
    MpegStream& m_workerStream;
    std::unique_ptr<OwnInput> m_workerInput; // the worker's stream after its first segment
    std::optional<std::size_t> m_workerSegment;

    mutable std::mutex m_lock;
    // Taken around every write to the output: the threads take turns here, where a helper can
    // see that the file is busy, rather than spinning on the file system's own lock.
    std::mutex m_fileLock;
    std::condition_variable m_changed;
    std::vector<Segment> m_segments;
    std::optional<StreamSurvey> m_survey; // set once, under m_lock
    bool m_surveyStarted = false;
    std::atomic<bool> m_stop{false};
    int m_error = XA_SUCCESS;
    std::atomic<std::uint64_t> m_contiguousBytes{0};
    std::atomic<std::uint64_t> m_position{0};
    std::atomic<std::int64_t> m_decodedSamples{0};

    std::vector<std::thread> m_helpers;
    std::atomic<unsigned int> m_runningHelpers{0};
    std::atomic<unsigned int> m_yieldingHelpers{0};
};
