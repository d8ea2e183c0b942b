// Drawing the console: the output rows above the command line, every character in a fixed
// 8 x 8 cell starting at x = 8, whatever the glyphs' own widths.

#include <cmath>

#include "console/console.h"
#include "video/display_frame.h"
#include "video/font.h"
#include "video/indexed_image.h"

namespace {

constexpr int32_t CELL = 8;

void drawRow(const Font& font, IndexedImage& screen, int32_t y, const char* text, int colour) {
    for (int32_t i = 0; i < CONSOLE_COLUMNS; ++i) {
        font.drawChar(screen, CELL + CELL * i, y, static_cast<unsigned char>(text[i]), colour);
    }
}

}  // namespace

std::string_view Console::outputRow(int32_t row, int32_t rows) const {
    int32_t number = lastLine_ - rows + 1 + row - scrollBack_;
    if (number < 0) number = 0;
    return ringLine(number);
}

std::array<char, CONSOLE_COLUMNS> Console::commandLineRow(bool caretVisible) const {
    const auto& line = history_[currentSlot_];
    // Keep the caret in the last column once the line is too long to show whole.
    const int32_t start = caret_ >= columns_ ? caret_ - (columns_ - 1) : 0;
    std::array<char, CONSOLE_COLUMNS> row{};
    for (int32_t i = 0; i < CONSOLE_COLUMNS; ++i) {
        const int32_t position = start + i;
        if (position < caret_) {
            row[static_cast<size_t>(i)] = line[static_cast<size_t>(position)];
        } else if (position == caret_) {
            row[static_cast<size_t>(i)] = caretVisible ? '_' : ' ';
        } else {
            row[static_cast<size_t>(i)] = ' ';
        }
    }
    return row;
}

bool Console::caretVisible(double runTime) {
    const double quarters = std::trunc(runTime * 4.0);
    // A clock that is not a sane number shows no caret rather than overflowing the cast.
    if (!(quarters >= -1e15 && quarters <= 1e15)) return false;
    return (static_cast<int64_t>(quarters) & 1) != 0;
}

void Console::drawFrame(double runTime) {
    if (!shown_ || font_ == nullptr || screen_ == nullptr) return;
    drawOutput(areaHeight_);
    drawCommandLine(runTime);
}

void Console::drawOutput(int32_t h) {
    if (h < 1) return;
    height_ = h;
    const int32_t rows = h >= 16 ? (h - 16) / CELL : 0;
    const int32_t top = h - CELL * rows - 16;
    for (int32_t row = 0; row < rows; ++row) {
        drawRow(*font_, *screen_, top + CELL * row, outputRow(row, rows).data(), COLOR_CONSOLE_OUTPUT);
    }
}

void Console::drawCommandLine(double runTime) {
    const auto row = commandLineRow(caretVisible(runTime));
    drawRow(*font_, *screen_, height_ - 16, row.data(), COLOR_CONSOLE_LINE);
}
