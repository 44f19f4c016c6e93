/*
 * Converts a WindowMessage to and from its fixed 24-byte record by copying a plain struct byte for
 * byte, so the fields keep the machine's own byte order. Decoding refuses any record whose first
 * four bytes do not hold the mark.
 */
#include "platform/WindowMessageRecord.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t kRecordMark = 0x4C6B5370; // "pSkL" in memory on little-endian machines

struct RecordLayout {
    std::uint32_t mark;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};
// Four plus four plus eight plus eight bytes with no padding; a field that changes size stops the
// build.
static_assert(sizeof(RecordLayout) == kWindowMessageRecordSize);

} // namespace

WindowMessageRecord EncodeWindowMessage(const WindowMessage& message) {
    RecordLayout layout{kRecordMark, message.message, message.wParam, message.lParam};
    WindowMessageRecord record{};
    std::memcpy(record.data(), &layout, sizeof layout);
    return record;
}

std::optional<WindowMessage>
DecodeWindowMessage(std::span<const std::byte, kWindowMessageRecordSize> record) {
    RecordLayout layout{};
    // Copied out rather than cast, because the span's bytes need not be aligned for the struct.
    std::memcpy(&layout, record.data(), sizeof layout);
    if (layout.mark != kRecordMark) {
        return std::nullopt;
    }
    return WindowMessage{layout.message, static_cast<WPARAM>(layout.wParam),
                         static_cast<LPARAM>(layout.lParam)};
}
