#pragma once
// Byte-order helpers for every reader and writer: bounds tests, big- and little-endian
// reads from byte spans, and appends to byte vectors. Genesis data is big-endian; GIF, BMP
// and PNG chunk lengths aside, the image files are little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Whether `length` bytes starting at `position` lie inside `bytes`.
inline bool fits(std::span<const uint8_t> bytes, int64_t position, int64_t length) {
    return position >= 0 && length >= 0 && position <= static_cast<int64_t>(bytes.size()) &&
           length <= static_cast<int64_t>(bytes.size()) - position;
}

// Reads; callers test fits() first.
inline uint8_t byteAt(std::span<const uint8_t> bytes, int64_t position) { return bytes[static_cast<size_t>(position)]; }
inline uint16_t readBE16(std::span<const uint8_t> bytes, int64_t position) {
    return static_cast<uint16_t>((byteAt(bytes, position) << 8) | byteAt(bytes, position + 1));
}
inline uint32_t readBE32(std::span<const uint8_t> bytes, int64_t position) {
    return (uint32_t{readBE16(bytes, position)} << 16) | readBE16(bytes, position + 2);
}
inline uint16_t readLE16(std::span<const uint8_t> bytes, int64_t position) {
    return static_cast<uint16_t>(byteAt(bytes, position) | (byteAt(bytes, position + 1) << 8));
}
inline uint32_t readLE32(std::span<const uint8_t> bytes, int64_t position) {
    return readLE16(bytes, position) | (uint32_t{readLE16(bytes, position + 2)} << 16);
}

// Appends; values are cut to the field's width.
inline void putByte(std::vector<uint8_t>& out, uint32_t value) { out.push_back(static_cast<uint8_t>(value & 0xFF)); }
inline void putBE16(std::vector<uint8_t>& out, uint32_t value) {
    putByte(out, value >> 8);
    putByte(out, value);
}
inline void putBE32(std::vector<uint8_t>& out, uint32_t value) {
    putBE16(out, value >> 16);
    putBE16(out, value);
}
inline void putLE16(std::vector<uint8_t>& out, uint32_t value) {
    putByte(out, value);
    putByte(out, value >> 8);
}
inline void putLE32(std::vector<uint8_t>& out, uint32_t value) {
    putLE16(out, value);
    putLE16(out, value >> 16);
}
