#include "mappings/mappings_layout.h"

#include <algorithm>

#include "common/bytes.h"

namespace {

constexpr int64_t MAX_OFFSET = 0xFFFF;

int32_t pieceSize(MappingFormat layout) {
    switch (layout) {
        case MappingFormat::S1: return 5;
        case MappingFormat::S2: return 8;
        case MappingFormat::S3: return 6;
    }
    return 6;
}

int32_t countSize(MappingFormat layout) { return layout == MappingFormat::S1 ? 1 : 2; }

MappingPiece readPiece(std::span<const uint8_t> bytes, int64_t position, MappingFormat layout) {
    MappingPiece piece;
    piece.y = static_cast<int8_t>(byteAt(bytes, position));
    piece.shape = byteAt(bytes, position + 1);
    piece.pattern = readBE16(bytes, position + 2);
    switch (layout) {
        case MappingFormat::S1: piece.x = static_cast<int8_t>(byteAt(bytes, position + 4)); break;
        case MappingFormat::S2: piece.x = static_cast<int16_t>(readBE16(bytes, position + 6)); break;  // skips the two-player word
        case MappingFormat::S3: piece.x = static_cast<int16_t>(readBE16(bytes, position + 4)); break;
    }
    return piece;
}

}  // namespace

int32_t recordSize(MappingFormat layout, int32_t pieceCount) {
    return countSize(layout) + pieceSize(layout) * pieceCount;
}

uint16_t twoPlayerPattern(uint16_t pattern) {
    return static_cast<uint16_t>((pattern & 0xF800) | ((pattern >> 1) & 0x03FF));
}

std::optional<std::vector<MappingsFileFrame>> parseMappings(std::span<const uint8_t> bytes, int64_t tableOffset,
                                                            MappingFormat layout) {
    if (!fits(bytes, tableOffset, 2)) return std::nullopt;
    int64_t frameCount = readBE16(bytes, tableOffset) / 2;
    // S3 tables longer than the 256 frames we can hold are read at half their size. Exactly
    // 256 frames are kept whole: that is what a saved 256-frame S3 file holds.
    if (layout == MappingFormat::S3 && frameCount > MAX_FRAMES) frameCount /= 2;
    if (frameCount > MAX_FRAMES || !fits(bytes, tableOffset, 2 * frameCount)) return std::nullopt;

    std::vector<MappingsFileFrame> frames(static_cast<size_t>(frameCount));
    for (int64_t i = 0; i < frameCount; ++i) {
        const int64_t record = tableOffset + readBE16(bytes, tableOffset + 2 * i);
        if (!fits(bytes, record, countSize(layout))) return std::nullopt;
        // S2 and S3 counts are whole words: a high byte set means far more than 128 pieces.
        const int64_t pieceCount = layout == MappingFormat::S1 ? byteAt(bytes, record) : readBE16(bytes, record);
        if (pieceCount > MAX_FRAGMENTS) return std::nullopt;
        if (!fits(bytes, record, recordSize(layout, static_cast<int32_t>(pieceCount)))) return std::nullopt;
        auto& pieces = frames[static_cast<size_t>(i)].pieces;
        pieces.reserve(static_cast<size_t>(pieceCount));
        for (int64_t k = 0; k < pieceCount; ++k) {
            pieces.push_back(readPiece(bytes, record + countSize(layout) + pieceSize(layout) * k, layout));
        }
    }
    return frames;
}

std::optional<std::vector<uint8_t>> serializeMappings(std::span<const MappingsFileFrame> frames,
                                                      MappingFormat layout) {
    if (frames.size() > static_cast<size_t>(MAX_FRAMES)) return std::nullopt;
    const auto frameCount = static_cast<int64_t>(frames.size());

    // Entry 0 is the table's own length; each later entry follows the record before it.
    int64_t position = 2 * frameCount;
    std::vector<uint32_t> entries;
    entries.reserve(frames.size());
    for (const auto& frame : frames) {
        if (frame.pieces.size() > static_cast<size_t>(MAX_FRAGMENTS)) return std::nullopt;
        if (position > MAX_OFFSET) return std::nullopt;
        entries.push_back(static_cast<uint32_t>(position));
        position += recordSize(layout, static_cast<int32_t>(frame.pieces.size()));
    }
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(position + 1));
    for (uint32_t entry : entries) putBE16(out, entry);

    for (const auto& frame : frames) {
        const auto count = static_cast<uint32_t>(frame.pieces.size());
        if (layout == MappingFormat::S1) {
            putByte(out, count);
        } else {
            putBE16(out, count);
        }
        for (const auto& piece : frame.pieces) {
            putByte(out, static_cast<uint8_t>(piece.y));
            putByte(out, piece.shape);
            putBE16(out, piece.pattern);
            switch (layout) {
                case MappingFormat::S1: putByte(out, static_cast<uint16_t>(piece.x)); break;  // low byte only
                case MappingFormat::S2:
                    putBE16(out, twoPlayerPattern(piece.pattern));
                    putBE16(out, static_cast<uint16_t>(piece.x));
                    break;
                case MappingFormat::S3: putBE16(out, static_cast<uint16_t>(piece.x)); break;
            }
        }
    }
    if (layout == MappingFormat::S1 && out.size() % 2 != 0) putByte(out, 0);
    return out;
}

std::vector<MappingsFileFrame> mappingsFileFrames(const SpriteMappings& mappings) {
    std::vector<MappingsFileFrame> frames;
    if (!mappings.loaded()) return frames;
    const int frameCount = std::min<int>(mappings.frameCount, MAX_FRAMES);
    frames.resize(static_cast<size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled || !frame.inUse()) continue;
        const int count = std::min<int>(frame.fragmentCount, MAX_FRAGMENTS);
        auto& pieces = frames[static_cast<size_t>(i)].pieces;
        pieces.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const MappingFragment& fragment = frame.fragments[static_cast<size_t>(k)];
            pieces.push_back(MappingPiece{fragment.y, fragment.shape, fragment.pattern, fragment.x});
        }
    }
    return frames;
}

void storeMappings(SpriteMappings& mappings, std::span<const MappingsFileFrame> frames) {
    const size_t frameCount = std::min(frames.size(), static_cast<size_t>(MAX_FRAMES));
    for (size_t i = 0; i < static_cast<size_t>(MAX_FRAMES); ++i) {
        MappingFrame& frame = mappings.frames[i];
        frame = MappingFrame{};
        if (i >= frameCount) continue;
        const auto& pieces = frames[i].pieces;
        if (pieces.empty()) {
            frame.fragmentCount = 1;
            frame.disabled = 1;
            frame.fragments[0] = defaultFragment();
            continue;
        }
        const size_t count = std::min(pieces.size(), static_cast<size_t>(MAX_FRAGMENTS));
        frame.fragmentCount = static_cast<uint8_t>(count);
        for (size_t k = 0; k < count; ++k) {
            MappingFragment& fragment = frame.fragments[k];
            fragment.y = pieces[k].y;
            fragment.shape = pieces[k].shape;
            fragment.pattern = pieces[k].pattern;
            fragment.x = pieces[k].x;
        }
    }
    mappings.frameCount = static_cast<uint16_t>(frameCount);
    mappings.currentFrame = 0;
    mappings.currentFragment = 0;
}
