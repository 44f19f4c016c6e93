// Decoding one input in segments on several threads: the same PCM as a decode in one piece,
// a valid gapless prefix after a stop, rising progress, and no more cores than lent.
#include "tests/decoder/DecoderTestSupport.h"
#include "tests/support/LongMp3.h"
#include "tests/support/ScopedFileSizeLimit.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

// Lends up to `cores` cores and remembers the most ever out at once. Claim takes a core for a
// job that starts, even one that is lent: the lent cores are then over-committed.
class TestCores {
public:
    explicit TestCores(int cores) : m_free(cores) {}

    XA_HelperCores Record() { return XA_HelperCores{this, Borrow, GiveBack, Overcommitted}; }
    void Claim() {
        std::lock_guard guard(m_lock);
        --m_free;
    }
    unsigned int MostOut() const { return m_mostOut.load(); }
    unsigned int Out() const { return m_out.load(); }
    unsigned int Borrowed() const { return m_borrowed.load(); }

private:
    static unsigned int Borrow(void* context, unsigned int wanted) {
        auto& self = *static_cast<TestCores*>(context);
        std::lock_guard guard(self.m_lock);
        const auto granted = static_cast<unsigned int>(std::clamp(self.m_free, 0, static_cast<int>(wanted)));
        self.m_free -= static_cast<int>(granted);
        self.m_out += granted;
        self.m_borrowed += granted;
        self.m_mostOut = std::max(self.m_mostOut.load(), self.m_out.load());
        return granted;
    }
    static void GiveBack(void* context, unsigned int count) {
        auto& self = *static_cast<TestCores*>(context);
        std::lock_guard guard(self.m_lock);
        self.m_free += static_cast<int>(count);
        self.m_out -= count;
    }
    static unsigned int Overcommitted(void* context) {
        auto& self = *static_cast<TestCores*>(context);
        std::lock_guard guard(self.m_lock);
        return static_cast<unsigned int>(std::max(0, -self.m_free));
    }

    std::mutex m_lock;
    int m_free;
    std::atomic<unsigned int> m_out{0};
    std::atomic<unsigned int> m_mostOut{0};
    std::atomic<unsigned int> m_borrowed{0};
};

// A sweep in both channels, which changes every frame, so a sample that differs shows.
constexpr const char* kSweep = "sine 200-4000 sine 3000-300 gain -6";

std::vector<unsigned char> Pcm(const std::string& wav) {
    const auto contents = ReadWav(wav);
    return contents ? contents->pcm : std::vector<unsigned char>{};
}

// Decoding in one piece, the reference of every comparison here.
std::vector<unsigned char> WholePcm(const std::string& source, const std::string& wav) {
    const ConversionResult result = Convert(source, wav);
    EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT);
    return Pcm(wav);
}

using SegmentCase = std::tuple<const char*, unsigned int>;

class FixtureInSegments : public testing::TestWithParam<SegmentCase> {};

// The worker alone, taking the segments one after the other: every boundary is a seek.
TEST_P(FixtureInSegments, SamePcmAsInOnePieceAndAsMpg123) {
    const auto [fixture, count] = GetParam();
    TempFolder folder;
    const std::string source = FixturePath(fixture);
    const auto whole = WholePcm(source, folder / "whole.wav");
    ASSERT_FALSE(whole.empty());

    const ConversionResult result = Convert(source, folder / "cut.wav", std::numeric_limits<int>::max(),
                                            [&](XA_DecoderInfo* d) { decoder_set_segment_count(d, count); });
    EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT);
    EXPECT_EQ(result.deleted, XA_SUCCESS);
    const auto cut = Pcm(folder / "cut.wav");
    EXPECT_EQ(cut.size(), whole.size());
    EXPECT_TRUE(cut == whole) << "the PCM data differs from the decode in one piece";

    // mpg123 writes a stream whose format changes in both formats; we keep the first.
    if (HaveMpg123() && std::string(fixture) != "format-change.mp3") {
        const auto reference = ReferenceWav(source, folder / "reference.wav");
        ASSERT_TRUE(reference.has_value());
        EXPECT_TRUE(cut == reference->pcm) << "the PCM data differs from mpg123's";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureInSegments,
                         testing::Combine(testing::Values("cbr-stereo.mp3", "vbr-lame.mp3", "mpeg2-mono.mp3",
                                                          "mpeg25-mono.mp3", "layer2.mp2",
                                                          "format-change.mp3"),
                                          testing::Values(2u, 3u, 7u)),
                         [](const testing::TestParamInfo<SegmentCase>& param) {
                             return TestNamePart(std::get<0>(param.param)) + "_in_" +
                                    std::to_string(std::get<1>(param.param));
                         });

// Helpers lent for a stream that the open stream already shows cannot be split (too short, or
// of a kind that does not cut exactly) stay unborrowed, and the file still decodes in one piece.
TEST(UnsplittableStream, BorrowsNoHelper) {
    for (const char* fixture : {"cbr-stereo.mp3", "mpeg2-mono.mp3", "mpeg25-mono.mp3"}) {
        TempFolder folder;
        const std::string source = FixturePath(fixture);
        const auto whole = WholePcm(source, folder / "whole.wav");
        TestCores cores(3);
        const XA_HelperCores record = cores.Record();
        const ConversionResult result =
            Convert(source, folder / "helped.wav", std::numeric_limits<int>::max(),
                    [&](XA_DecoderInfo* d) { decoder_set_helper_cores(d, &record); });
        EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT) << fixture;
        EXPECT_EQ(cores.Borrowed(), 0u) << fixture;
        EXPECT_TRUE(Pcm(folder / "helped.wav") == whole) << fixture;
    }
}

// Encodings beside the fixtures' that stress the cutting rule: mono (the synthesis filter's
// phase must match), the lowest MPEG-1 bit rate (the bit reservoir reaches back furthest), a
// VBR stream with a Xing tag and one without any tag.
class EncodingInSegments : public testing::TestWithParam<const char*> {};

TEST_P(EncodingInSegments, SamePcmAsInOnePiece) {
    TempFolder folder;
    const std::string source = folder / "sweep.mp3";
    if (!MakeLongMp3(source, 12, kSweep, GetParam())) {
        GTEST_SKIP() << "sox or lame is missing";
    }
    const auto whole = WholePcm(source, folder / "whole.wav");
    ASSERT_FALSE(whole.empty());
    for (const unsigned int count : {2u, 7u, 11u}) {
        const std::string wav = folder / ("cut-" + std::to_string(count) + ".wav");
        const ConversionResult result =
            Convert(source, wav, std::numeric_limits<int>::max(),
                    [&](XA_DecoderInfo* d) { decoder_set_segment_count(d, count); });
        EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT);
        EXPECT_TRUE(Pcm(wav) == whole) << GetParam() << " in " << count << " segments";
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, EncodingInSegments,
                         testing::Values("-m m -b 64", "-m m -b 128 --resample 48", "-b 32 --resample 48",
                                         "-V 2", "-t -b 160"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return TestNamePart(param.param);
                         });

// A 40-second file, made once for the suite, and its decode in one piece.
class LongFile : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempFolder>();
        if (MakeLongMp3(*s_folder / "long.mp3", 40, kSweep)) {
            s_whole = WholePcm(*s_folder / "long.mp3", *s_folder / "whole.wav");
        }
    }
    static void TearDownTestSuite() {
        s_whole.clear();
        s_folder.reset();
    }
    void SetUp() override {
        if (s_whole.empty()) {
            GTEST_SKIP() << "sox or lame is missing";
        }
    }

    std::string Source() const { return *s_folder / "long.mp3"; }

    TempFolder m_folder;
    const std::vector<unsigned char>& m_whole = s_whole;

private:
    static inline std::unique_ptr<TempFolder> s_folder;
    static inline std::vector<unsigned char> s_whole;
};

// Helpers split the work between them as they come: fixed counts and free splitting alike.
TEST_F(LongFile, HelpersWriteTheSamePcm) {
    for (const unsigned int count : {0u, 2u, 7u}) {
        TestCores cores(3);
        const XA_HelperCores record = cores.Record();
        const std::string wav = m_folder / ("helped-" + std::to_string(count) + ".wav");
        const ConversionResult result =
            Convert(Source(), wav, std::numeric_limits<int>::max(), [&](XA_DecoderInfo* d) {
                decoder_set_helper_cores(d, &record);
                decoder_set_segment_count(d, count);
            });
        EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT) << count << " segments";
        EXPECT_TRUE(Pcm(wav) == m_whole) << count << " segments";
        EXPECT_GT(cores.Borrowed(), 0u) << count << " segments";
        EXPECT_LE(cores.MostOut(), 3u);
        EXPECT_EQ(cores.Out(), 0u) << "every borrowed core is given back";
    }
}

// A stop at several moments leaves the samples from the start without a gap, and nothing else.
TEST_F(LongFile, StopLeavesTheGaplessPrefix) {
    for (const int steps : {1, 2, 4, 8}) {
        TestCores cores(3);
        const XA_HelperCores record = cores.Record();
        const std::string wav = m_folder / ("stopped-" + std::to_string(steps) + ".wav");
        const ConversionResult result = Convert(Source(), wav, steps, [&](XA_DecoderInfo* d) {
            decoder_set_helper_cores(d, &record);
            decoder_set_segment_count(d, 7);
        });
        EXPECT_EQ(result.deleted, XA_SUCCESS);
        const auto layout = ReadWavLayout(wav);
        ASSERT_TRUE(layout.has_value())
            << "the header does not describe the file after " << steps << " steps";
        const auto partial = Pcm(wav);
        ASSERT_LE(partial.size(), m_whole.size());
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), m_whole.begin())) << steps << " steps";
        EXPECT_EQ(cores.Out(), 0u);
    }
}

// The figure the queue tick reads never goes back and ends at the input's size, also from the
// figure published at open, before any segment was planned.
TEST_F(LongFile, ProgressOnlyRises) {
    for (const unsigned int count : {0u, 7u}) {
        TestCores cores(3);
        const XA_HelperCores record = cores.Record();
        TestDecoder decoder;
        decoder_set_helper_cores(decoder.get(), &record);
        decoder_set_segment_count(decoder.get(), count);
        const std::string output = "wav:" + m_folder / ("out-" + std::to_string(count) + ".wav");
        decoder_output_new(decoder.get(), output.c_str(), XA_DECODER_MODULE_AUTO);
        ASSERT_EQ(decoder_output_open(decoder.get()), XA_SUCCESS);
        decoder_input_new(decoder.get(), Source().c_str(), XA_DECODER_MODULE_AUTO);
        ASSERT_EQ(decoder_input_open(decoder.get()), XA_SUCCESS);
        const XA_InputInfo* input = decoder.get()->input.load();
        ASSERT_NE(input, nullptr);

        std::atomic<bool> playing = true;
        std::atomic<bool> wentWrong = false;
        std::thread reader([&] {
            std::uint64_t last = input->position.load();
            while (playing.load()) {
                const std::uint64_t position = input->position.load();
                wentWrong = wentWrong || position < last || position > input->size.load();
                last = position;
            }
        });
        // Checked between the steps too, where the reader thread may miss a moment.
        std::uint64_t betweenSteps = input->position.load();
        int rc = XA_SUCCESS;
        while (PlayGoesOn(rc)) {
            rc = decoder_play(decoder.get());
            wentWrong = wentWrong || input->position.load() < betweenSteps;
            betweenSteps = input->position.load();
        }
        playing = false;
        reader.join();
        EXPECT_EQ(rc, XA_END_OF_INPUT) << count << " segments";
        EXPECT_FALSE(wentWrong) << "the progress went back or past the size, " << count << " segments";
        EXPECT_EQ(input->position.load(), input->size.load()) << count << " segments";
        decoder_input_close(decoder.get());
        EXPECT_EQ(cores.Out(), 0u);
    }
}

// A job that starts takes its core back from a helper: the helper hands the rest of its segment
// on and gives the core back long before the conversion ends, which stays exact.
TEST_F(LongFile, HelperGivesAClaimedCoreBack) {
    TestCores cores(1);
    const XA_HelperCores record = cores.Record();
    TestDecoder decoder;
    decoder_set_helper_cores(decoder.get(), &record);
    const std::string wav = m_folder / "claimed.wav";
    const std::string output = "wav:" + wav;
    decoder_output_new(decoder.get(), output.c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_output_open(decoder.get()), XA_SUCCESS);
    decoder_input_new(decoder.get(), Source().c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_input_open(decoder.get()), XA_SUCCESS);

    int rc = XA_SUCCESS;
    bool claimed = false;
    bool givenBackBeforeTheEnd = false;
    while (PlayGoesOn(rc)) {
        rc = decoder_play(decoder.get());
        if (!claimed && cores.Out() == 1) {
            cores.Claim();
            claimed = true;
        } else if (claimed && cores.Out() == 0 && PlayGoesOn(rc)) {
            givenBackBeforeTheEnd = true;
        }
    }
    EXPECT_EQ(rc, XA_END_OF_INPUT);
    EXPECT_TRUE(claimed) << "no helper ever ran";
    EXPECT_TRUE(givenBackBeforeTheEnd);
    EXPECT_EQ(decoder.Delete(), XA_SUCCESS);
    EXPECT_TRUE(Pcm(wav) == m_whole);
}

// A write that fails midway (here the file size limit) keeps the sample frames that reached the
// file before it, as a decode in one piece does, and reports the failure. Helpers write their
// segments past the limit and fail first: the job then ends at once with the gapless prefix.
TEST_F(LongFile, FailedWriteKeepsWhatWasWritten) {
    constexpr rlim_t kLimit = 200 * 1024;
    for (const bool helped : {false, true}) {
        TestCores cores(3);
        const XA_HelperCores record = cores.Record();
        const std::string wav = m_folder / (helped ? "limited-helped.wav" : "limited.wav");
        ConversionResult result;
        {
            const ScopedFileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.IsSet());
            result = Convert(Source(), wav, std::numeric_limits<int>::max(), [&](XA_DecoderInfo* d) {
                if (helped) {
                    decoder_set_helper_cores(d, &record);
                }
                decoder_set_segment_count(d, 3);
            });
        }

        EXPECT_EQ(result.lastPlay, XA_ERROR_OUTPUT_WRITE_FAILED) << "helped: " << helped;
        const auto partial = Pcm(wav);
        if (!helped) {
            EXPECT_GT(partial.size(), kLimit / 2);
        }
        EXPECT_LE(partial.size(), kLimit);
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), m_whole.begin())) << "helped: " << helped;
        EXPECT_EQ(cores.Out(), 0u);
    }
}

// Several conversions share two cores: never more are out, and each file is still exact.
TEST_F(LongFile, SharedCoresAreNeverExceeded) {
    TestCores cores(2);
    const XA_HelperCores record = cores.Record();
    std::vector<std::thread> jobs;
    std::vector<std::vector<unsigned char>> results(3);
    for (std::size_t i = 0; i < results.size(); ++i) {
        jobs.emplace_back([&, i] {
            const std::string wav = m_folder / ("job-" + std::to_string(i) + ".wav");
            Convert(Source(), wav, std::numeric_limits<int>::max(),
                    [&](XA_DecoderInfo* d) { decoder_set_helper_cores(d, &record); });
            results[i] = Pcm(wav);
        });
    }
    for (std::thread& job : jobs) {
        job.join();
    }
    EXPECT_LE(cores.MostOut(), 2u);
    EXPECT_EQ(cores.Out(), 0u);
    for (const auto& pcm : results) {
        EXPECT_TRUE(pcm == m_whole);
    }
}

} // namespace
