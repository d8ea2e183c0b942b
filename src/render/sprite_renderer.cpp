#include "render/sprite_renderer.h"

#include <algorithm>
#include <cstring>

namespace {


constexpr uint64_t ONE_PER_BYTE = 0x0101010101010101ULL;
constexpr uint64_t LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;

// 0xFF in every byte of v that is not 0, 0x00 elsewhere.
uint64_t nonZeroBytes(uint64_t v) {
    const uint64_t high = (((v & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | v) & HIGH_BITS;
    return (high >> 7) * 0xFF;
}

// Byte-wise sum modulo 256, no carry crossing into the next byte.
uint64_t addBytes(uint64_t a, uint64_t b) {
    return ((a & LOW_SEVEN_BITS) + (b & LOW_SEVEN_BITS)) ^ ((a ^ b) & HIGH_BITS);
}

// The pixel order of a tile row in a word, mirrored (whatever the machine's byte order).
uint64_t reverseBytes(uint64_t v) {
    v = ((v & 0x00FF00FF00FF00FFULL) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFULL);
    v = ((v & 0x0000FFFF0000FFFFULL) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFULL);
    return (v << 32) | (v >> 32);
}

// Positions are summed in 64 bits and pulled back into a range that is off every image
// yet cannot overflow inside blit.
int32_t clampCoordinate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

// One tile at (dx, dy). A tile that lies wholly inside the target takes a direct 8 x 8 copy;
// one that crosses an edge goes through the clipping blit. Both give the same pixels: the
// key 16 * line matches (colour + 16 * line) & 255 exactly when the colour is 0.
void drawTileAt(const PatternBank& bank, int64_t dx, int64_t dy, int32_t tile, bool hflip, bool vflip,
                uint8_t paletteLine, IndexedImage& target) {
    const TilePosition pos = PatternBank::tilePosition(tile);
    const IndexedImage& source = bank.image;
    const bool inside = dx >= 0 && dy >= 0 && dx + TILE_SIZE <= target.width && dy + TILE_SIZE <= target.height &&
                        pos.x + TILE_SIZE <= source.width && pos.y + TILE_SIZE <= source.height;
    if (!inside) {
        blit(source, target, clampCoordinate(dx), clampCoordinate(dy), pos.x, pos.y, TILE_SIZE, TILE_SIZE,
             int32_t{paletteLine} * 16, NO_FILL, hflip, vflip, paletteLine);
        return;
    }
    // A tile row is eight bytes: work on it as one word. Bytes that are 0 keep the target's
    // pixel; the others get the line offset added byte by byte without carries.
    const uint64_t offset = ONE_PER_BYTE * static_cast<uint8_t>(paletteLine * 16);
    for (int r = 0; r < TILE_SIZE; ++r) {
        const uint8_t* src = source.row(pos.y + (vflip ? TILE_SIZE - 1 - r : r)) + pos.x;
        uint8_t* dst = target.row(static_cast<int32_t>(dy) + r) + dx;
        uint64_t colours;
        std::memcpy(&colours, src, TILE_SIZE);
        if (colours == 0) continue;
        if (hflip) colours = reverseBytes(colours);
        uint64_t below;
        std::memcpy(&below, dst, TILE_SIZE);
        const uint64_t drawn = nonZeroBytes(colours);
        const uint64_t values = addBytes(colours, offset);
        const uint64_t result = (below & ~drawn) | (values & drawn);
        std::memcpy(dst, &result, TILE_SIZE);
    }
}

void drawFragment(const MappingFrame& frame, const MappingFragment& fragment, const PatternBank& bank,
                  IndexedImage& target, int64_t px, int64_t py, int32_t lineOffset) {
    const int widthTiles = ((fragment.shape >> 2) & 3) + 1;
    const int heightTiles = (fragment.shape & 3) + 1;
    // The priority bit falls out of the mask; the offset wraps the line within 0-3.
    const auto line = static_cast<uint8_t>((fragment.paletteLine() + lineOffset) & 3);
    const bool hflip = fragment.hflip();
    const bool vflip = fragment.vflip();

    if (fragment.imageLink == IMAGE_LINK_OWN || fragment.imageLink < MAX_FRAGMENTS) {
        const IndexedImage* image = fragment.imageLink == IMAGE_LINK_OWN
                                        ? fragment.privateImage.get()
                                        : frame.fragments[fragment.imageLink].privateImage.get();
        if (image == nullptr) return;  // a multi-pattern fragment without its image is skipped
        blit(*image, target, clampCoordinate(px), clampCoordinate(py), 0, 0, TILE_SIZE * widthTiles,
             TILE_SIZE * heightTiles, int32_t{line} * 16, NO_FILL, hflip, vflip, line);
        return;
    }

    // Tiles run down each column, then on to the next column; flips mirror the whole piece
    // and every tile in it.
    const int32_t base = fragment.tile();
    for (int c = 0; c < widthTiles; ++c) {
        const int screenColumn = hflip ? widthTiles - 1 - c : c;
        for (int r = 0; r < heightTiles; ++r) {
            const int screenRow = vflip ? heightTiles - 1 - r : r;
            drawTileAt(bank, px + TILE_SIZE * screenColumn, py + TILE_SIZE * screenRow, base + c * heightTiles + r,
                       hflip, vflip, line, target);
        }
    }
}

}  // namespace

void drawTile(const PatternBank& bank, int32_t x, int32_t y, int32_t tile, int flipMode, IndexedImage& target,
              int32_t offsetX, int32_t offsetY, int paletteLine) {
    const bool hflip = flipMode == FLIP_BOTH || flipMode == FLIP_HORIZONTAL;
    const bool vflip = flipMode == FLIP_BOTH || flipMode == FLIP_VERTICAL;
    drawTileAt(bank, int64_t{x} + offsetX, int64_t{y} + offsetY, tile, hflip, vflip,
               static_cast<uint8_t>(paletteLine), target);
}

void drawMappingFrame(const SpriteMappings& mappings, const PatternBank& bank, int frameIndex, IndexedImage& target,
                      int32_t offsetX, int32_t offsetY, const RenderSettings& settings) {
    if (!mappings.loaded() || frameIndex < 0 || frameIndex >= MAX_FRAMES) return;
    const MappingFrame& frame = mappings.frames[static_cast<size_t>(frameIndex)];
    if (frame.disabled != 0 || frame.fragmentCount == 0 || frame.fragmentCount == FREE_SLOT) return;
    const int count = std::min<int>(frame.fragmentCount, MAX_FRAGMENTS);
    // Last to first, so that fragment 0 ends up in front of all others.
    for (int i = count - 1; i >= 0; --i) {
        const MappingFragment& fragment = frame.fragments[static_cast<size_t>(i)];
        const int64_t px = int64_t{settings.originX} + fragment.x + offsetX;
        const int64_t py = int64_t{settings.originY} + fragment.y + offsetY;
        drawFragment(frame, fragment, bank, target, px, py, settings.paletteLineOffset);
    }
}

std::optional<FragmentBox> fragmentBox(const SpriteMappings& mappings, int frameIndex, int fragmentIndex,
                                       const RenderSettings& settings) {
    if (frameIndex < 0 || frameIndex >= MAX_FRAMES || fragmentIndex < 0 || fragmentIndex >= MAX_FRAGMENTS)
        return std::nullopt;
    const MappingFragment& fragment =
        mappings.frames[static_cast<size_t>(frameIndex)].fragments[static_cast<size_t>(fragmentIndex)];
    return fragmentBox(fragment.x, fragment.y, fragment.shape, settings);
}

FragmentBox fragmentBox(int32_t x, int32_t y, uint8_t shape, const RenderSettings& settings) {
    const int64_t left = int64_t{settings.originX} + x;
    const int64_t top = int64_t{settings.originY} + y;
    const int widthTiles = ((shape >> 2) & 3) + 1;
    const int heightTiles = (shape & 3) + 1;
    return FragmentBox{clampCoordinate(left), clampCoordinate(top),
                       clampCoordinate(left + TILE_SIZE * widthTiles - 1),
                       clampCoordinate(top + TILE_SIZE * heightTiles - 1)};
}
