/*
 * Writes printed text into a ring of 431 lines of 38 characters, addressed by a running line
 * number taken modulo the ring size, with word wrap, line feeds and carriage returns. Formatted
 * printing goes through a fixed buffer into print, and enterLine echoes a line, then hands it to
 * the registry.
 */
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// 431 × 4,000,000 = 1,724,000,000 stays below the int32 limit, and its half, 862,000,000, is also
// a multiple of 431, so folding keeps lastLine_ % lines_ unchanged.
constexpr int32_t LINE_NUMBER_FOLD = CONSOLE_LINES * 4'000'000;

// Everything from '!' to code 127 counts, so blanks, control codes and bytes above 127 separate
// words.
bool isWordCharacter(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return code >= 33 && code <= 127;
}

}  // namespace

// Each history slot starts as the prompt '>' followed by terminators, which is the empty command
// line that caret_ = 1 expects.
Console::Console(const Font* font, IndexedImage* screen) : commands_(*this), font_(font), screen_(screen) {
    output_.fill(' ');
    for (auto& slot : history_) {
        slot.fill(0);
        slot[0] = '>';
    }
}

void Console::print(std::string_view text) {
    if (listener_) listener_(text);
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Word wrap, decided where a word starts: a word shorter than a line that would
        // pass column 38 moves down whole; a longer one is split at the line end.
        if (!inWord_) {
            int32_t word = 0;
            for (size_t j = i; j < text.size() && word < columns_; ++j) {
                if (!isWordCharacter(text[j])) break;
                ++word;
            }
            // At column 30, a 7-character word ends at 37 and stays; a 10-character word would
            // reach 40, so it starts a new line. A word of 38 or more stops the count at 38 and is
            // split instead.
            if (word < columns_ && column_ + word > columns_) column_ = 0;
        }
        inWord_ = isWordCharacter(ch);
        // Stepping back one line lets the ++lastLine_ below reopen and blank the line the carriage
        // return ended, whatever character comes next.
        if (carriageReturnPending_) {
            carriageReturnPending_ = false;
            --lastLine_;
        }
        // A new line is blanked before its first character, so consecutive line feeds each leave
        // an empty line.
        if (column_ == 0) {
            // Keep the running line number far from overflow; its ring place stays the same.
            if (lastLine_ >= LINE_NUMBER_FOLD) lastLine_ -= LINE_NUMBER_FOLD / 2;
            ++lastLine_;
            std::memset(output_.data() + columns_ * (lastLine_ % lines_), ' ', static_cast<size_t>(columns_));
        }
        if (ch == '\n') {
            column_ = 0;
        } else if (ch == '\r') {
            column_ = 0;
            carriageReturnPending_ = true;
        } else {
            output_[static_cast<size_t>(columns_ * (lastLine_ % lines_) + column_)] = ch;
            if (++column_ == columns_) column_ = 0;
        }
    }
}

void Console::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printv(format, args);
    va_end(args);
}

void Console::printfWarning(const char* format, ...) {
    ++warnings_;
    va_list args;
    va_start(args, format);
    printv(format, args);
    va_end(args);
}

void Console::printv(const char* format, va_list args) {
    const int written = std::vsnprintf(printBuffer_.data(), printBuffer_.size(), format, args);
    if (written < 0) return;
    // vsnprintf reports the untruncated length, so a longer result is cut to the 4095 characters
    // the buffer holds.
    const size_t length = std::min(static_cast<size_t>(written), printBuffer_.size() - 1);
    print(std::string_view(printBuffer_.data(), length));
}

void Console::clear() {
    output_.fill(' ');
    scrollBack_ = 0;
    column_ = 0;
    // The next printed line becomes 431, which is ring index 0.
    lastLine_ = CONSOLE_LINES - 1;
    inWord_ = false;
}

int Console::enterLine(std::string_view line) {
    if (line.empty()) {
        print(">\n");
    } else {
        printf("\n==> %.*s <==\n\n", static_cast<int>(line.size()), line.data());
    }
    const int result = commands_.execute(line);
    if (result == COMMAND_FAILED) print("unknown command.\n");
    return result;
}

std::string_view Console::commandLine() const {
    const auto& slot = history_[currentSlot_ % HISTORY_SLOTS];
    // Slot index 0 holds the prompt and caret_ sits just past the last character, so the text is
    // caret_ - 1 long.
    return std::string_view(slot.data() + 1, static_cast<size_t>(caret_ - 1));
}

std::string_view Console::ringLine(int32_t n) const {
    // The second modulo folds negative numbers into range: -1 gives 430.
    const int32_t index = ((n % lines_) + lines_) % lines_;
    return std::string_view(output_.data() + columns_ * index, static_cast<size_t>(columns_));
}
