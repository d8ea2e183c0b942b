/*
 * Builds and draws the status text for the selected fragment, and builds extra lines for a caller
 * to pass in. formatStatusText fills a fixed 256-byte buffer through formatInto and appends any
 * extra lines, each after "\r\n". drawStatusDisplay draws only the usual text at the view's status
 * position, then places each extra line itself, one font line apiece, below the counted lines of
 * that text.
 */
#include "editor/status_display.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#include "editor/editing_keys.h"
#include "editor/view_settings.h"
#include "model/sprite_mappings.h"
#include "video/display_frame.h"
#include "video/font.h"

namespace {

// Formats into a fixed buffer large enough for every value (the longest text is well under 256).
size_t formatInto(std::array<char, 256>& buffer, int32_t frame, int32_t offset, int32_t fragment, uint8_t imageLink,
                  const StatusValues& s) {
    int n;
    // The bank link shows the first tile; any other link prints "multi-pattern" in that place, so
    // both texts have the same eleven lines.
    if (imageLink == IMAGE_LINK_BANK) {
        n = std::snprintf(buffer.data(), buffer.size(),
                          "frame: %d\r\norg pal line: %d\r\nsprite: %d\r\nx: %d\r\ny: %d\r\nshape: #$%02X\r\n"
                          "tile begin: %d\r\ntopmost: %d\r\nhoriz flip: %d\r\nvertc flip: %d\r\n+palette line: %d",
                          frame, offset, fragment, s.x, s.y, s.shape, s.firstTile, s.priority, s.hflip, s.vflip,
                          s.paletteLine);
    } else {
        n = std::snprintf(buffer.data(), buffer.size(),
                          "frame: %d\r\norg pal line: %d\r\nsprite: %d\r\nx: %d\r\ny: %d\r\nshape: #$%02X\r\n"
                          "multi-pattern\r\ntopmost: %d\r\nhoriz flip: %d\r\nvertc flip: %d\r\n+palette line: %d",
                          frame, offset, fragment, s.x, s.y, s.shape, s.priority, s.hflip, s.vflip, s.paletteLine);
    }
    // snprintf returns the length it wanted, so a truncated text is capped just before the
    // terminator; a negative result (an encoding error) gives an empty text.
    if (n < 0) return 0;
    return std::min(static_cast<size_t>(n), buffer.size() - 1);
}

}  // namespace

std::string formatStatusText(int32_t frame, int32_t paletteLineOffset, int32_t fragment, uint8_t imageLink,
                             const StatusValues& status, std::span<const std::string> extraLines) {
    std::array<char, 256> buffer{};
    const size_t length = formatInto(buffer, frame, paletteLineOffset, fragment, imageLink, status);
    std::string text(buffer.data(), length);
    for (const std::string& line : extraLines) text += "\r\n" + line;
    return text;
}

void drawStatusDisplay(IndexedImage& canvas, const Font& font, const ViewSettings& view, int32_t frame,
                       int32_t fragment, uint8_t imageLink, const StatusValues& status,
                       std::span<const std::string> extraLines) {
    // The extra lines are not passed here, so this text holds only the usual lines and the loop
    // below places the extra ones.
    const std::string text = formatStatusText(frame, view.paletteLineOffset, fragment, imageLink, status);
    font.drawText(canvas, view.statusX, view.statusY, text, COLOR_OUTLINE);
    // The lines below it; one too wide for the room right of the status moves left to fit.
    const auto usualLines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (size_t i = 0; i < extraLines.size(); ++i) {
        const int32_t width = font.textWidth(extraLines[i]);
        // A line that would overflow is moved left to end at the right edge, but never starts left
        // of 0: with a 320-wide canvas, statusX 192 and a 150-pixel line, x = min(192, 170) = 170.
        const int32_t x = std::max(std::min(view.statusX, canvas.width - width), 0);
        const int64_t y = int64_t{view.statusY} + (usualLines + static_cast<int64_t>(i)) * font.lineHeight;
        font.drawText(canvas, x, static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)), extraLines[i],
                      COLOR_OUTLINE);
    }
}

std::string positionStatusLine(int32_t frame, int32_t frameCount, int32_t fragment, int32_t fragmentCount) {
    return "frame " + std::to_string(frame) + " of " + std::to_string(frameCount) + ", sprite " +
           std::to_string(fragment) + " of " + std::to_string(fragmentCount);
}

std::vector<std::string> cueStatusLines(std::span<const DplcEntry> cues, int32_t columns) {
    // "dplc: 4@000 8@004 3@00c", wrapped between cues to the columns there are.
    std::vector<std::string> lines{"dplc:"};
    const size_t width = static_cast<size_t>(std::max(columns, 10));
    for (const DplcEntry& cue : cues) {
        char text[16];
        std::snprintf(text, sizeof text, "%x@%03x", cue.tiles, cue.offset);
        // A cue that would pass the width starts a new line, so wrapping falls only between cues;
        // with columns 20, "dplc: 4@000 8@004" is 17 characters and one more 5-character cue would
        // make 23, so it opens line two. Widths below 10 count as 10.
        if (lines.back().size() + 1 + std::strlen(text) > width) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += text;
    }
    return lines;
}
