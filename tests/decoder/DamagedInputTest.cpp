// Damage inside a stream is skipped, however long, and decoding goes on at the next good frame;
// the end of the input, with or without junk after the last frame, still ends it normally.
#include "tests/decoder/DecoderTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/LongMp3.h"
#include "tests/support/RandomBytes.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A 44.1 kHz 128 kbit/s MPEG-1 Layer III frame: 1152 sample frames in 417.96 bytes on average.
constexpr double kBytesPerFrame = 144.0 * 128000 / 44100;
constexpr std::uint64_t kSamplesPerFrame = 1152;
// How far the counts may stray: the frames cut by the damage at either end, and a little more.
constexpr std::uint64_t kToleranceFrames = 3;

// A 10-second MP3 and its decoded length, made once for all cases.
class DamagedInput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TempFolder;
        const std::string mp3 = *s_folder / "clean.mp3";
        if (!MakeLongMp3(mp3, 10)) {
            return;
        }
        s_clean = ReadFileContents(mp3);
        const ConversionResult result = Convert(mp3, *s_folder / "clean.wav");
        const auto wav = ReadWav(*s_folder / "clean.wav");
        if (result.lastPlay == XA_END_OF_INPUT && wav) {
            s_cleanFrames = wav->layout.SampleFrames();
        }
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override {
        if (s_cleanFrames == 0) {
            GTEST_SKIP() << "sox and lame are needed to make the input";
        }
    }

    // Converts `bytes` as an MP3 file.
    ConversionResult ConvertBytes(const std::string& bytes, std::optional<WavContents>& wav) {
        const std::string mp3 = m_folder / "damaged.mp3";
        EXPECT_TRUE(WriteFileContents(mp3, bytes));
        const ConversionResult result = Convert(mp3, m_folder / "damaged.wav");
        wav = ReadWav(m_folder / "damaged.wav");
        return result;
    }

    static inline TempFolder* s_folder = nullptr;
    static inline std::string s_clean;
    static inline std::uint64_t s_cleanFrames = 0;
    TempFolder m_folder;
};

struct DamageCase {
    const char* name;
    std::size_t bytes;
    bool random; // random bytes rather than zeros
};

class Overwritten : public DamagedInput, public testing::WithParamInterface<DamageCase> {};

TEST_P(Overwritten, AudioBeforeAndAfterTheDamageIsKept) {
    const DamageCase& damage = GetParam();
    std::string bytes = s_clean;
    const std::size_t at = bytes.size() / 4;
    ASSERT_LT(at + damage.bytes, bytes.size());
    bytes.replace(at, damage.bytes,
                  damage.random ? RandomBytes(damage.bytes, 1100) : std::string(damage.bytes, '\0'));

    std::optional<WavContents> wav;
    const ConversionResult result = ConvertBytes(bytes, wav);
    EXPECT_EQ(result.inputOpen, XA_SUCCESS);
    EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT) << xaudio_error_string(result.lastPlay);
    ASSERT_TRUE(wav.has_value());
    const double lostFrames = static_cast<double>(damage.bytes) / kBytesPerFrame;
    const double expected = static_cast<double>(s_cleanFrames) - lostFrames * kSamplesPerFrame;
    EXPECT_NEAR(static_cast<double>(wav->layout.SampleFrames()), expected,
                static_cast<double>(kToleranceFrames * kSamplesPerFrame));
    EXPECT_TRUE(result.skippedStep) << "no step said it skipped damaged data";
    EXPECT_NEAR(static_cast<double>(result.skippedBytes), static_cast<double>(damage.bytes),
                kToleranceFrames * kBytesPerFrame);
}

// 1100 bytes are more than libmpg123 searches by default before it gives up.
const DamageCase kDamage[] = {
    {"Zeros500", 500, false},
    {"Zeros1100", 1100, false},
    {"Random100000", 100000, true},
};

INSTANTIATE_TEST_SUITE_P(Damage, Overwritten, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

TEST_F(DamagedInput, JunkAfterTheLastFrameEndsNormally) {
    // Random bytes, then an ID3v1 tag.
    const std::string bytes = s_clean + RandomBytes(5000, 1100) + "TAG" + std::string(125, ' ');
    std::optional<WavContents> wav;
    const ConversionResult result = ConvertBytes(bytes, wav);
    EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT) << xaudio_error_string(result.lastPlay);
    ASSERT_TRUE(wav.has_value());
    EXPECT_NEAR(static_cast<double>(wav->layout.SampleFrames()), static_cast<double>(s_cleanFrames),
                static_cast<double>(kSamplesPerFrame));
    EXPECT_EQ(result.skippedBytes, 0u);
}

TEST_F(DamagedInput, GarbageOnlyIsNoMpegFile) {
    std::optional<WavContents> wav;
    const ConversionResult result = ConvertBytes(RandomBytes(100000, 1100), wav);
    EXPECT_EQ(result.inputOpen, XA_ERROR_INPUT_NOT_MPEG);
    EXPECT_FALSE(wav.has_value());
}

} // namespace
