// The header layout: RIFF while the sizes fit in 32 bits, RF64 beyond, never a wrapped size.
#include "decoder/WavHeader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads four bytes at `at` as a little-endian value, lowest byte first; for example, bytes 10 00
// 00 00 give 16.
std::uint32_t U32(const WavHeader& header, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(header[at + i]) << (8 * i);
    }
    return value;
}

// Joins two little-endian 32-bit reads, low word first, into the 64-bit fields the ds64 chunk
// holds.
std::uint64_t U64(const WavHeader& header, std::size_t at) {
    return U32(header, at) | static_cast<std::uint64_t>(U32(header, at + 4)) << 32;
}

std::string Tag(const WavHeader& header, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&header[at]), 4);
}

constexpr WavFormat kStereo{44100, 2};

TEST(WavHeader, DescribesPcm16) {
    const WavHeader header = MakeWavHeader(kStereo, 1000);
    EXPECT_EQ(Tag(header, 48), "fmt ");
    EXPECT_EQ(U32(header, 52), 16u);
    // One read covers two adjacent 16-bit fields: the format tag is in the low half and the
    // channel count is in the high half.
    EXPECT_EQ(U32(header, 56), 1u | 2u << 16);  // PCM, 2 channels
    EXPECT_EQ(U32(header, 60), 44100u);         // sample rate
    // 44100 frames per second × 2 channels × 2 bytes per sample gives 176400.
    EXPECT_EQ(U32(header, 64), 44100u * 4);     // bytes per second
    EXPECT_EQ(U32(header, 68), 4u | 16u << 16); // block align, bits per sample
    EXPECT_EQ(Tag(header, 72), "data");
}

struct SizeCase {
    std::uint64_t dataBytes;
    bool rf64;
};

class WavHeaderSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WavHeaderSize, RiffUpToTheLimitRf64Beyond) {
    const std::uint64_t data = GetParam().dataBytes;
    const WavHeader header = MakeWavHeader(kStereo, data);
    // The RIFF size counts everything after the 8-byte tag-and-size prefix: the rest of the header
    // plus the data.
    const std::uint64_t riffBytes = kWavHeaderBytes - 8 + data;
    EXPECT_EQ(Tag(header, 8), "WAVE");
    if (GetParam().rf64) {
        EXPECT_EQ(Tag(header, 0), "RF64");
        // In RF64 the 32-bit sizes are all ones, and the real sizes sit in ds64.
        EXPECT_EQ(U32(header, 4), 0xFFFFFFFFu);
        EXPECT_EQ(Tag(header, 12), "ds64");
        // A 28-byte body holds the RIFF size at 20, the data size at 28, the frame count at 36 and
        // 4 more bytes at 44, so "fmt " starts at 48.
        EXPECT_EQ(U32(header, 16), 28u);
        EXPECT_EQ(U64(header, 20), riffBytes);
        EXPECT_EQ(U64(header, 28), data);
        // One stereo 16-bit frame takes 4 bytes.
        EXPECT_EQ(U64(header, 36), data / 4); // sample frames
        EXPECT_EQ(U32(header, 76), 0xFFFFFFFFu);
    } else {
        EXPECT_EQ(Tag(header, 0), "RIFF");
        EXPECT_EQ(U32(header, 4), riffBytes);
        // Declaring the same 28 bytes as ds64 keeps "fmt " at 48 in both layouts.
        EXPECT_EQ(Tag(header, 12), "JUNK"); // the room a ds64 chunk takes later
        EXPECT_EQ(U32(header, 16), 28u);
        EXPECT_EQ(U32(header, 76), data);
    }
}

// These cases sit on the boundary: kMaxRiffDataBytes is the last RIFF size and one more is the
// first RF64. The 4 GiB and 5 GiB cases lie past 32 bits.
INSTANTIATE_TEST_SUITE_P(Sizes, WavHeaderSize,
                         testing::Values(SizeCase{0, false}, SizeCase{kMaxRiffDataBytes, false},
                                         SizeCase{kMaxRiffDataBytes + 1, true}, SizeCase{4ull << 30, true},
                                         SizeCase{5ull << 30, true}),
                         [](const testing::TestParamInfo<SizeCase>& size) {
                             // Each case is named by its byte count, for example "0Bytes".
                             return std::to_string(size.param.dataBytes) + "Bytes";
                         });

} // namespace
