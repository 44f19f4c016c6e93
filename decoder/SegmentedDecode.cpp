#include "decoder/SegmentedDecode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A segment is split only when both halves keep at least this many frames (about 1.7 s at
// 44.1 kHz), so that the pre-roll of a seek stays a small part of a helper's work.
constexpr std::int64_t kMinSegmentFrames = 64;
// Helpers decode in small steps so that a stop reaches them quickly.
constexpr std::size_t kHelperPcmBytes = 64 * 1024;
// More helpers than this would only add seeks.
constexpr unsigned int kMaxHelpers = 15;
// How long the worker waits for helpers within one step, well inside the time a stop may take.
constexpr auto kWorkerWait = std::chrono::milliseconds(40);

pid_t CurrentThreadId() {
    return static_cast<pid_t>(::gettid());
}

// The calling thread's nice value, or nothing when it cannot be read.
std::optional<int> CurrentNice() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    return nice == -1 && errno != 0 ? std::nullopt : std::optional<int>(nice);
}

} // namespace

// An input opened again with a stream of its own; closes both at the end. Every segment gets a
// new one: a seek on a stream that has decoded before leaves the synthesis filter's phase as it
// was, and in mono that phase changes samples.
class SegmentedDecode::OwnInput {
public:
    explicit OwnInput(const XA_InputModule& module) : m_module(module) {}
    OwnInput(const OwnInput&) = delete;
    OwnInput& operator=(const OwnInput&) = delete;
    ~OwnInput() {
        m_stream.Close();
        if (m_state != nullptr) {
            m_module.close(m_state);
        }
    }

    // Opens the input and its stream in `format`.
    int Open(const std::string& name, const PcmFormat& format) {
        const int rc = m_module.open(name.c_str(), &m_state);
        if (rc != XA_SUCCESS) {
            m_state = nullptr;
            return rc;
        }
        return m_stream.Open(m_module, m_state, &format);
    }
    MpegStream& Stream() { return m_stream; }

private:
    const XA_InputModule& m_module;
    XA_InputModuleState* m_state = nullptr;
    MpegStream m_stream;
};

SegmentedDecode::SegmentedDecode(SegmentedDecodeSetup setup, MpegStream& stream)
    : m_setup(std::move(setup)), m_workerStream(stream), m_position(stream.Consumed()) {
    // Until the stream is surveyed, the worker's segment is the whole stream, however long.
    m_segments.push_back(Segment{0, 0, INT64_MAX, true, true});
    m_workerSegment = 0;
}

SegmentedDecode::~SegmentedDecode() {
    Stop();
}

MpegStream& SegmentedDecode::WorkerStream() {
    return m_workerInput ? m_workerInput->Stream() : m_workerStream;
}

bool SegmentedDecode::LongEnoughToSplit(std::int64_t frames) {
    return frames < 0 || frames >= 2 * kMinSegmentFrames;
}

void SegmentedDecode::PlanFixedSegments() {
    if (m_setup.segmentCount <= 1) {
        return;
    }
    {
        std::lock_guard guard(m_lock);
        m_surveyStarted = true;
    }
    OwnInput input(*m_setup.inputModule);
    StreamSurvey survey;
    if (input.Open(m_setup.inputName, m_setup.format) == XA_SUCCESS) {
        survey = input.Stream().Survey(m_stop);
    }
    std::lock_guard guard(m_lock);
    m_survey = survey;
    if (!survey.cuttable) {
        return;
    }
    // Equal shares of the frames, each starting at an even frame.
    const std::int64_t count = std::min<std::int64_t>(m_setup.segmentCount, survey.frameCount / 2);
    m_segments.clear();
    std::int64_t begin = 0;
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::int64_t frame = (survey.frameCount * i / count) & ~std::int64_t{1};
        const bool last = i == count;
        const std::int64_t end = last ? std::max(survey.totalSamples, begin) : survey.FrameStart(frame);
        if (end > begin || last) {
            m_segments.push_back(Segment{begin, begin, end, false, last});
            begin = end;
        }
    }
    m_segments.front().taken = true;
}

void SegmentedDecode::Stop() {
    m_stop.store(true);
    m_changed.notify_all();
    for (std::thread& helper : m_helpers) {
        if (helper.joinable()) {
            helper.join();
        }
    }
    m_helpers.clear();
}

std::uint64_t SegmentedDecode::InputPosition(std::uint64_t streamPosition) {
    std::uint64_t candidate = streamPosition;
    {
        std::lock_guard guard(m_lock);
        if (AllWrittenLocked()) {
            candidate = m_setup.inputBytes;
        } else if (m_survey && m_survey->cuttable) {
            // The total is an estimate: stay short of the whole until everything is written.
            const double share = std::min(0.999, static_cast<double>(m_decodedSamples.load()) /
                                                     static_cast<double>(m_survey->totalSamples));
            candidate = static_cast<std::uint64_t>(static_cast<double>(m_setup.inputBytes) * share);
        }
    }
    std::uint64_t current = m_position.load();
    while (candidate > current && !m_position.compare_exchange_weak(current, candidate)) {
    }
    return std::max(current, candidate);
}

int SegmentedDecode::Step(const unsigned char* pcm, std::size_t bytes, int decoded, bool& needSamples) {
    needSamples = false;
    BorrowHelpers();
    if (m_workerSegment) {
        {
            // A helper's failure ends the job now, not after the rest of this segment.
            std::lock_guard guard(m_lock);
            if (m_error != XA_SUCCESS) {
                return m_error;
            }
        }
        int rc = XA_SUCCESS;
        bool done = false;
        if (bytes != 0) {
            rc = Write(*m_workerSegment, pcm, bytes, done);
        }
        if (rc == XA_SUCCESS && !done && decoded == XA_END_OF_INPUT) {
            rc = EndOfStream(*m_workerSegment);
            done = rc == XA_SUCCESS;
        } else if (rc == XA_SUCCESS && decoded != XA_SUCCESS && decoded != XA_END_OF_INPUT) {
            rc = decoded;
        }
        if (rc != XA_SUCCESS) {
            Fail(rc);
            return rc;
        }
        if (!done) {
            needSamples = true;
            return XA_SUCCESS;
        }
        m_workerSegment.reset();
    }

    std::unique_lock guard(m_lock);
    if (m_error != XA_SUCCESS) {
        return m_error;
    }
    if (AllWrittenLocked()) {
        return XA_END_OF_INPUT;
    }
    if (const auto next = TakeWorkLocked()) {
        const std::int64_t begin = m_segments[*next].begin;
        const FrameIndex* index = SeekIndexLocked();
        guard.unlock();
        m_workerInput = std::make_unique<OwnInput>(*m_setup.inputModule);
        int rc = m_workerInput->Open(m_setup.inputName, m_setup.format);
        if (rc != XA_SUCCESS || (rc = m_workerInput->Stream().SeekToSample(begin, index)) != XA_SUCCESS) {
            Fail(rc);
            return rc;
        }
        m_workerSegment = next;
        needSamples = true;
        return XA_STEP_NO_SAMPLES;
    }
    m_changed.wait_for(guard, kWorkerWait);
    if (m_error != XA_SUCCESS) {
        return m_error;
    }
    return AllWrittenLocked() ? XA_END_OF_INPUT : XA_STEP_NO_SAMPLES;
}

std::size_t SegmentedDecode::WantedBytes(std::size_t segment, std::size_t capacity,
                                         std::size_t heldBytes) const {
    const std::size_t whole = capacity - capacity % m_setup.blockAlign;
    std::lock_guard guard(m_lock);
    const Segment& s = m_segments[segment];
    if (s.last) {
        return whole;
    }
    const auto remaining = static_cast<std::uint64_t>(s.end - s.cursor) * m_setup.blockAlign;
    return remaining <= heldBytes
               ? 0
               : static_cast<std::size_t>(std::min<std::uint64_t>(whole, remaining - heldBytes));
}

int SegmentedDecode::Write(std::size_t segment, const unsigned char* pcm, std::size_t bytes, bool& done) {
    std::lock_guard file(m_fileLock);
    return WriteHoldingFile(segment, pcm, bytes, done);
}

int SegmentedDecode::WriteHoldingFile(std::size_t segment, const unsigned char* pcm, std::size_t bytes,
                                      bool& done) {
    std::int64_t cursor = 0;
    std::int64_t frames = 0;
    {
        std::lock_guard guard(m_lock);
        const Segment& s = m_segments[segment];
        cursor = s.cursor;
        frames = static_cast<std::int64_t>(bytes / m_setup.blockAlign);
        if (!s.last) {
            frames = std::min(frames, s.end - s.cursor);
        }
    }
    // Outside the lock, so that the threads write at once. A split that moved this segment's
    // end meanwhile makes this write cover the start of the other half with the same samples.
    std::size_t written = 0;
    const int rc = m_setup.outputModule->write_at(
        m_setup.output, static_cast<std::uint64_t>(cursor) * m_setup.blockAlign, pcm,
        static_cast<std::size_t>(frames) * m_setup.blockAlign, &written);
    // After a failed write, the whole sample frames that made it still count.
    frames = std::min(frames, static_cast<std::int64_t>(written / m_setup.blockAlign));
    std::lock_guard guard(m_lock);
    Segment& s = m_segments[segment];
    if (s.last) {
        s.cursor += frames;
        s.end = std::max(s.end, s.cursor);
    } else {
        s.cursor = std::min(s.cursor + frames, s.end);
    }
    done = !s.last && s.cursor == s.end;
    UpdateContiguousLocked();
    if (done) {
        m_changed.notify_all();
    }
    return rc;
}

int SegmentedDecode::EndOfStream(std::size_t segment) {
    std::lock_guard guard(m_lock);
    Segment& s = m_segments[segment];
    if (!s.last) {
        // The stream ended before a segment that other segments follow: the file changed.
        return XA_ERROR_INPUT_READ_FAILED;
    }
    s.end = s.cursor;
    s.last = false;
    UpdateContiguousLocked();
    m_changed.notify_all();
    return XA_SUCCESS;
}

void SegmentedDecode::UpdateContiguousLocked() {
    std::vector<const Segment*> ordered;
    ordered.reserve(m_segments.size());
    std::int64_t decoded = 0;
    for (const Segment& s : m_segments) {
        ordered.push_back(&s);
        decoded += s.cursor - s.begin;
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const Segment* a, const Segment* b) { return a->begin < b->begin; });
    std::int64_t contiguous = 0;
    for (const Segment* s : ordered) {
        if (s->begin != contiguous) {
            break;
        }
        contiguous = s->cursor;
        if (s->cursor != s->end || s->last) {
            break;
        }
    }
    m_decodedSamples.store(decoded);
    const auto bytes = static_cast<std::uint64_t>(contiguous) * m_setup.blockAlign;
    if (bytes != m_contiguousBytes.load()) {
        m_contiguousBytes.store(bytes);
        const int rc = m_setup.outputModule->set_data_length(m_setup.output, bytes);
        if (rc != XA_SUCCESS && m_error == XA_SUCCESS) {
            m_error = rc;
            m_stop.store(true);
        }
    }
}

bool SegmentedDecode::AllWrittenLocked() const {
    return std::all_of(m_segments.begin(), m_segments.end(),
                       [](const Segment& s) { return s.cursor == s.end && !s.last; });
}

std::optional<std::size_t> SegmentedDecode::LargestSplittableLocked() const {
    if (!m_survey || !m_survey->cuttable || m_setup.segmentCount > 1) {
        return std::nullopt;
    }
    const std::int64_t minimum = 2 * kMinSegmentFrames * m_survey->samplesPerFrame;
    std::optional<std::size_t> largest;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const Segment& s = m_segments[i];
        if (s.end - s.cursor >= minimum &&
            (!largest || s.end - s.cursor > m_segments[*largest].end - m_segments[*largest].cursor)) {
            largest = i;
        }
    }
    return largest;
}

bool SegmentedDecode::HasWorkForAHelperLocked() const {
    if (m_stop.load() || m_error != XA_SUCCESS || (m_survey && !m_survey->cuttable)) {
        return false;
    }
    if (!m_survey) {
        // The survey itself is the first helper's work.
        return !m_surveyStarted;
    }
    const bool untaken = std::any_of(m_segments.begin(), m_segments.end(), [](const Segment& s) {
        return !s.taken && (s.cursor != s.end || s.last);
    });
    return untaken || LargestSplittableLocked().has_value();
}

std::optional<std::size_t> SegmentedDecode::TakeWorkLocked() {
    if (m_stop.load() || m_error != XA_SUCCESS) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        if (!m_segments[i].taken && (m_segments[i].cursor != m_segments[i].end || m_segments[i].last)) {
            m_segments[i].taken = true;
            return i;
        }
    }
    const auto largest = LargestSplittableLocked();
    if (!largest) {
        return std::nullopt;
    }
    // The second half, from an even frame (see CanCutExactly in MpegStream.cpp).
    Segment& s = m_segments[*largest];
    const StreamSurvey& survey = *m_survey;
    const std::int64_t middle = s.cursor + (s.end - s.cursor) / 2;
    const std::int64_t frame =
        ((middle + survey.firstFrameOffset) / survey.samplesPerFrame) & ~std::int64_t{1};
    const std::int64_t split = survey.FrameStart(frame);
    if (split <= s.cursor || split >= s.end) {
        return std::nullopt;
    }
    m_segments.push_back(Segment{split, split, s.end, true, s.last});
    m_segments[*largest].end = split;
    m_segments[*largest].last = false;
    return m_segments.size() - 1;
}

void SegmentedDecode::Fail(int rc) {
    std::lock_guard guard(m_lock);
    if (m_error == XA_SUCCESS) {
        m_error = rc;
    }
    m_stop.store(true);
    m_changed.notify_all();
}

void SegmentedDecode::BorrowHelpers() {
    if (m_setup.cores.borrow == nullptr) {
        return;
    }
    unsigned int wanted = 0;
    {
        std::lock_guard guard(m_lock);
        const unsigned int running = m_runningHelpers.load();
        if (running < kMaxHelpers && HasWorkForAHelperLocked()) {
            // Before the survey, one helper surveys; the others would only wait for it.
            wanted = m_survey ? kMaxHelpers - running : (running == 0 ? 1 : 0);
        }
    }
    if (wanted == 0) {
        return;
    }
    const unsigned int granted = std::min(wanted, m_setup.cores.borrow(m_setup.cores.context, wanted));
    const std::optional<int> nice = CurrentNice();
    for (unsigned int i = 0; i < granted; ++i) {
        m_runningHelpers.fetch_add(1);
        try {
            m_helpers.emplace_back([this, nice] { HelperMain(nice); });
        } catch (...) {
            m_runningHelpers.fetch_sub(1);
            m_setup.cores.give_back(m_setup.cores.context, granted - i);
            return;
        }
    }
}

const FrameIndex* SegmentedDecode::SeekIndexLocked() const {
    // The survey is set once and outlives every segment, so the index stays valid unlocked.
    return m_survey && m_survey->index ? m_survey->index.get() : nullptr;
}

bool SegmentedDecode::SurveyOnce() {
    std::unique_lock guard(m_lock);
    if (m_surveyStarted) {
        m_changed.wait(guard, [&] { return m_survey.has_value() || m_stop.load(); });
        return m_survey && m_survey->cuttable;
    }
    m_surveyStarted = true;
    guard.unlock();
    OwnInput input(*m_setup.inputModule);
    StreamSurvey survey;
    if (input.Open(m_setup.inputName, m_setup.format) == XA_SUCCESS) {
        survey = input.Stream().Survey(m_stop);
    }
    guard.lock();
    m_survey = survey;
    Segment& worker = m_segments.front();
    if (survey.cuttable && worker.last) {
        worker.end = std::max(survey.totalSamples, worker.cursor);
    }
    m_changed.notify_all();
    return survey.cuttable;
}

void SegmentedDecode::HelperMain(std::optional<int> nice) {
    if (nice) {
        // A helper works at its job's priority; a raise that is refused leaves it where it is.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), *nice);
    }
    bool yielded = false;
    if (SurveyOnce()) {
        auto buffers = std::make_unique<unsigned char[]>(2 * kHelperPcmBytes);
        while (!m_stop.load() && !yielded) {
            std::optional<std::size_t> segment;
            {
                std::lock_guard guard(m_lock);
                segment = TakeWorkLocked();
            }
            if (!segment) {
                break;
            }
            const int rc = DecodeSegment(*segment, buffers.get(), yielded);
            if (rc != XA_SUCCESS) {
                Fail(rc);
            }
        }
    }
    m_setup.cores.give_back(m_setup.cores.context, 1);
    if (yielded) {
        m_yieldingHelpers.fetch_sub(1);
    }
    m_runningHelpers.fetch_sub(1);
    m_changed.notify_all();
}

bool SegmentedDecode::ShouldYield() {
    if (m_setup.cores.overcommitted == nullptr) {
        return false;
    }
    const unsigned int wanted = m_setup.cores.overcommitted(m_setup.cores.context);
    unsigned int yielding = m_yieldingHelpers.load();
    while (yielding < wanted) {
        if (m_yieldingHelpers.compare_exchange_weak(yielding, yielding + 1)) {
            return true;
        }
    }
    return false;
}

void SegmentedDecode::YieldRest(std::size_t segment) {
    std::lock_guard guard(m_lock);
    Segment& s = m_segments[segment];
    const StreamSurvey& survey = *m_survey;
    // Two frames ahead at least, so that the stream still decodes up to there.
    const std::int64_t frame =
        ((s.cursor + survey.firstFrameOffset) / survey.samplesPerFrame + 3) & ~std::int64_t{1};
    const std::int64_t split = survey.FrameStart(frame);
    // The end of the last segment is an estimate that may lie a few frames past the stream's.
    if (split <= s.cursor || split + 4 * survey.samplesPerFrame > s.end) {
        return; // too little left to hand on: finish it
    }
    m_segments.push_back(Segment{split, split, s.end, false, s.last});
    m_segments[segment].end = split;
    m_segments[segment].last = false;
    m_changed.notify_all();
}

int SegmentedDecode::DecodeSegment(std::size_t segment, unsigned char* buffers, bool& yielded) {
    std::int64_t begin = 0;
    const FrameIndex* index = nullptr;
    {
        std::lock_guard guard(m_lock);
        begin = m_segments[segment].cursor;
        index = SeekIndexLocked();
    }
    OwnInput input(*m_setup.inputModule);
    MpegStream& stream = input.Stream();
    int rc = input.Open(m_setup.inputName, m_setup.format);
    if (rc == XA_SUCCESS) {
        rc = stream.SeekToSample(begin, index);
    }
    bool done = false;
    // A decoded block that waits for the file, at most one; the next block goes into the other half.
    std::size_t heldBytes = 0;
    while (rc == XA_SUCCESS && !done && !m_stop.load()) {
        if (!yielded && ShouldYield()) {
            yielded = true;
            YieldRest(segment);
        }
        unsigned char* const held = buffers;
        unsigned char* const buffer = heldBytes == 0 ? buffers : buffers + kHelperPcmBytes;
        std::size_t bytes = 0;
        const int decoded = stream.Decode(buffer, WantedBytes(segment, kHelperPcmBytes, heldBytes), bytes);
        std::unique_lock file(m_fileLock, std::try_to_lock);
        if (!file.owns_lock() && heldBytes == 0 && bytes != 0 && decoded == XA_SUCCESS) {
            heldBytes = bytes; // the file is busy: this block waits while the next one decodes
            continue;
        }
        if (!file.owns_lock()) {
            file.lock();
        }
        if (heldBytes != 0) {
            rc = WriteHoldingFile(segment, held, heldBytes, done);
            heldBytes = 0;
        }
        if (rc == XA_SUCCESS && !done && bytes != 0) {
            rc = WriteHoldingFile(segment, buffer, bytes, done);
        }
        file.unlock();
        if (rc == XA_SUCCESS && !done && decoded == XA_END_OF_INPUT) {
            rc = EndOfStream(segment);
            done = rc == XA_SUCCESS;
        } else if (rc == XA_SUCCESS && !done) {
            rc = decoded;
        }
    }
    return rc;
}
