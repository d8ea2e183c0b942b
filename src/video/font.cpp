/*
 * Builds a bitmap font from a palette-indexed glyph sheet and a table of 95 little-endian glyph
 * boxes, then draws characters 32-126 as keyed blits from the sheet in one colour. create checks
 * every box before it keeps the sheet, takes the space width and the line height from the box of
 * code 32, and turns spacing into trim columns cut from each side of every box. drawText and
 * textWidth advance a pen by the same trimmed box widths.
 */
#include "video/font.h"

#include <algorithm>
#include <utility>

#include "common/bytes.h"

namespace {

constexpr int FIRST_CODE = 32;
constexpr int LAST_CODE = 126;
// Record i describes code 32 + i, so code 32 is record 0 and code 126 is record 94.
constexpr size_t GLYPH_RECORDS = LAST_CODE - FIRST_CODE + 1;  // 95
constexpr size_t GLYPH_RECORD_SIZE = 16;
// Boxes lie on the sheet; anything this far out comes from a broken table.
constexpr int32_t MAX_BOX_COORDINATE = 1 << 16;

int32_t readLe32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<int32_t>(readLE32(bytes, static_cast<int64_t>(at)));
}

bool boxInRange(const GlyphBox& box) {
    auto inRange = [](int32_t v) { return v >= 0 && v <= MAX_BOX_COORDINATE; };
    return inRange(box.left) && inRange(box.top) && inRange(box.right) && inRange(box.bottom) &&
           box.left <= box.right && box.top <= box.bottom;
}

// Pens stay within a range where adding a box width or a line height cannot overflow.
int32_t clampPen(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

}  // namespace

std::unique_ptr<Font> Font::create(IndexedImage sheet, std::span<const uint8_t> glyphTable, int spacing) {
    if (sheet.empty() || glyphTable.size() < GLYPH_RECORDS * GLYPH_RECORD_SIZE) return nullptr;
    auto font = std::make_unique<Font>();
    for (size_t i = 0; i < GLYPH_RECORDS; ++i) {
        const size_t at = i * GLYPH_RECORD_SIZE;
        GlyphBox box{readLe32(glyphTable, at), readLe32(glyphTable, at + 4), readLe32(glyphTable, at + 8),
                     readLe32(glyphTable, at + 12)};
        // One box out of range rejects the whole font, so callers never get a partly filled glyph
        // table.
        if (!boxInRange(box)) return nullptr;
        font->glyphs[i] = box;
    }
    font->sheet = std::move(sheet);
    // Code 32's box sets the space advance and the line height, e.g. a box from (0,0) to (6,12)
    // gives 6 and 12.
    font->spaceWidth = font->glyphs[0].right - font->glyphs[0].left;
    font->lineHeight = font->glyphs[0].bottom - font->glyphs[0].top;
    // Negative spacing means no trim; spacing 5 gives trim 2, so a glyph box 8 wide draws and
    // advances 8 - 4 = 4 columns.
    font->trim = std::max(spacing, 0) / 2;
    return font;
}

int32_t Font::drawChar(IndexedImage& target, int32_t x, int32_t y, int code, int colour) const {
    if (code < FIRST_CODE || code > LAST_CODE) return x;
    const GlyphBox& box = glyphs[static_cast<size_t>(code - FIRST_CODE)];
    const int32_t width = box.right - box.left - 2 * trim;
    const int32_t height = box.bottom - box.top;
    // Every pixel of the box that is not the sheet's key becomes the one colour.
    blit(sheet, target, x, y, box.left + trim, box.top, width, height, KEY_FROM_SOURCE, colour & 255);
    // The pen is widened to 64 bits before the add and then clamped, so an x near the int32 limits
    // cannot overflow.
    return clampPen(int64_t{x} + width);
}

void Font::drawText(IndexedImage& target, int32_t x, int32_t y, std::string_view text, int colour) const {
    int32_t penX = x;
    int32_t penY = y;
    for (const char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        if (code == 0) break;  // the text ends at a terminator even inside the view
        // Only \r resets x and only \n moves y, so "\r\n" starts a new line at the first x.
        if (code == '\r') {
            penX = x;
        } else if (code == '\n') {
            penY = clampPen(int64_t{penY} + lineHeight);
        } else if (code == ' ') {
            // A space draws nothing but advances like a glyph, by the code-32 width less trim on
            // both sides.
            penX = clampPen(int64_t{penX} + spaceWidth - 2 * int64_t{trim});
        } else {
            penX = drawChar(target, penX, penY, code, colour);
        }
    }
}

int32_t Font::textWidth(std::string_view text) const {
    int64_t width = 0;
    for (const char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        if (code == ' ') {
            // Codes outside 32-126, including \r and \n, add nothing; the sum is kept in 64 bits
            // and clamped at the end like a pen.
            width += spaceWidth - 2 * int64_t{trim};
        } else if (code >= FIRST_CODE && code <= LAST_CODE) {
            const GlyphBox& box = glyphs[static_cast<size_t>(code - FIRST_CODE)];
            width += box.right - box.left - 2 * int64_t{trim};
        }
    }
    return clampPen(width);
}
