#include "decoder/FrameWalk.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mpg123.h>
#include <optional>

namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kId3v2HeaderBytes = 10;

struct FrameHeader {
    FrameKind kind;
    std::size_t bytes; // the whole frame, header included
};

// The MPEG-1 Layer II or III frame header at `h`, or nothing (other versions and layers, free
// format and reserved values included: a walk only vouches for what it fully understands).
std::optional<FrameHeader> ParseHeader(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xF8) != 0xF8) { // sync, MPEG-1
        return std::nullopt;
    }
    const int layerBits = (h[1] >> 1) & 0x3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 0x3;
    if ((layerBits != 1 && layerBits != 2) || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    static constexpr long kRates[3] = {44100, 48000, 32000};
    static constexpr int kLayer2Kbps[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                            128, 160, 192, 224, 256, 320, 384};
    static constexpr int kLayer3Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const int layer = layerBits == 1 ? 3 : 2;
    const long kbps = layer == 3 ? kLayer3Kbps[bitrateIndex] : kLayer2Kbps[bitrateIndex];
    const long rate = kRates[rateIndex];
    const auto bytes = static_cast<std::size_t>(144000 * kbps / rate + ((h[2] >> 1) & 0x1));
    return FrameHeader{FrameKind{MPG123_1_0, layer, rate, (h[3] >> 6) == 3}, bytes};
}

// Tags that may follow the last frame.
bool IsTrailingTag(const unsigned char* at, std::size_t available) {
    const auto startsWith = [&](const char* tag) {
        const std::size_t length = std::strlen(tag);
        return available >= length && std::memcmp(at, tag, length) == 0;
    };
    return startsWith("TAG") || startsWith("APETAGEX") || startsWith("LYRICSBEGIN") || startsWith("ID3");
}

// Reads the file through `module` in blocks; keeps the block that holds the bytes asked for.
class BlockReader {
public:
    BlockReader(const XA_InputModule& module, XA_InputModuleState* input)
        : m_module(module), m_input(input), m_block(std::make_unique<unsigned char[]>(kBlockBytes)) {}

    // The bytes from `offset` on, at least `wanted` of them unless the file ends first; how many
    // there are in `available`. Null on a read error.
    const unsigned char* At(std::uint64_t offset, std::size_t wanted, std::size_t& available) {
        if (offset < m_start || offset + wanted > m_start + m_length) {
            if (m_module.seek(m_input, static_cast<std::int64_t>(offset), SEEK_SET) < 0) {
                return nullptr;
            }
            m_start = offset;
            m_length = 0;
            while (m_length < kBlockBytes) {
                const long got = m_module.read(m_input, m_block.get() + m_length, kBlockBytes - m_length);
                if (got < 0) {
                    return nullptr;
                }
                if (got == 0) {
                    break;
                }
                m_length += static_cast<std::size_t>(got);
            }
        }
        available = static_cast<std::size_t>(m_start + m_length - offset);
        return m_block.get() + (offset - m_start);
    }

private:
    const XA_InputModule& m_module;
    XA_InputModuleState* m_input;
    std::unique_ptr<unsigned char[]> m_block;
    std::uint64_t m_start = 0;
    std::size_t m_length = 0;
};

// The offset after any ID3v2 tags at `offset`, or nothing on a read error.
std::optional<std::uint64_t> SkipId3v2(BlockReader& reader, std::uint64_t offset) {
    for (;;) {
        std::size_t available = 0;
        const unsigned char* h = reader.At(offset, kId3v2HeaderBytes, available);
        if (h == nullptr) {
            return std::nullopt;
        }
        if (available < kId3v2HeaderBytes || std::memcmp(h, "ID3", 3) != 0) {
            return offset;
        }
        const std::uint64_t size = (std::uint64_t{h[6] & 0x7Fu} << 21) | (std::uint64_t{h[7] & 0x7Fu} << 14) |
                                   (std::uint64_t{h[8] & 0x7Fu} << 7) | std::uint64_t{h[9] & 0x7Fu};
        const bool footer = (h[5] & 0x10) != 0;
        offset += kId3v2HeaderBytes + size + (footer ? kId3v2HeaderBytes : 0);
    }
}

} // namespace

FrameWalk WalkFrames(const XA_InputModule& module, XA_InputModuleState* input, FrameSampling sampling,
                     const std::atomic<bool>& stop) {
    FrameWalk walk;
    BlockReader reader(module, input);
    const std::optional<std::uint64_t> first = SkipId3v2(reader, 0);
    if (!first) {
        return walk;
    }
    std::uint64_t offset = *first;
    std::optional<FrameKind> kind;
    std::optional<std::int64_t> firstSampled; // the walk's number of the frame at `sampling.first`
    for (;;) {
        std::size_t available = 0;
        const unsigned char* at = reader.At(offset, kHeaderBytes, available);
        if (at == nullptr || ((walk.frames & 0xFFF) == 0 && stop.load(std::memory_order_relaxed))) {
            return walk;
        }
        if (available == 0) {
            break; // the end of the file, right after a frame
        }
        const std::optional<FrameHeader> header =
            available >= kHeaderBytes ? ParseHeader(at) : std::optional<FrameHeader>{};
        if (!header) {
            if (kind && IsTrailingTag(at, available)) {
                break;
            }
            return walk; // damage, a cut-off header or something else between frames
        }
        if (!kind) {
            kind = header->kind;
        } else if (header->kind != *kind) {
            return walk;
        }
        if (reader.At(offset, header->bytes, available) == nullptr || available < header->bytes) {
            return walk; // a frame cut off by the end of the file
        }
        if (offset == sampling.first) {
            firstSampled = walk.frames;
        }
        if (firstSampled && (walk.frames - *firstSampled) % sampling.step == 0) {
            walk.sampledOffsets.push_back(offset);
        }
        offset += header->bytes;
        ++walk.frames;
    }
    if (kind) {
        walk.unbroken = true;
        walk.kind = *kind;
    }
    return walk;
}
