#pragma once
// The input/output console: command line with history and completion, and the scrolling
// output ring that every command prints into.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string_view>

#include "console/command_registry.h"

struct Font;
struct IndexedImage;

inline constexpr int32_t CONSOLE_LINES = 431;    // lines the output ring holds
inline constexpr int32_t CONSOLE_COLUMNS = 38;   // characters per line
inline constexpr int32_t HISTORY_SLOTS = 32;
inline constexpr int32_t HISTORY_SLOT_SIZE = 256;  // ">" + up to 254 characters + terminator
inline constexpr int32_t MAX_SCROLL_BACK = CONSOLE_LINES - 31;  // 400

// Character codes from the typing path that the console acts on.
namespace KeyCode {
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Escape = 27;
inline constexpr int Backspace = 127;
inline constexpr int Up = 128;
inline constexpr int Down = 129;
inline constexpr int Left = 130;
inline constexpr int Right = 131;
inline constexpr int PageDown = 149;
inline constexpr int PageUp = 150;
inline constexpr int Home = 151;
inline constexpr int End = 152;
inline constexpr int Toggle = 254;  // the key under Escape
}  // namespace KeyCode

class Console {
public:
    // font and screen may be null (batch runs, tests): drawing is then skipped.
    Console(const Font* font, IndexedImage* screen);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    int registerCommand(std::string_view name, CommandHandler handler) {
        return commands_.registerCommand(name, std::move(handler));
    }
    CommandRegistry& commands() { return commands_; }

    // Appends to the output ring: line feed ends a line, carriage return rewrites the
    // current line, words wrap at 38 columns. Allocates nothing.
    void print(std::string_view text);
    // printf conventions, formatted into a fixed 4096-character buffer.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Receives every printed text unchanged and unwrapped (batch output, tests).
    void setOutputListener(std::function<void(std::string_view)> listener) { listener_ = std::move(listener); }

    // Prints a message that reports a failure (a file that cannot be read or written, input
    // that is refused) and counts it, so batch runs can end with a failing status.
    void printFailure(std::string_view text) {
        ++failures_;
        print(text);
    }
    uint64_t failureCount() const { return failures_; }
    // Prints a warning (a conversion that loses something, a file read otherwise than the
    // command names it) and counts it, so that batch runs can treat warnings as failures.
    void printWarning(std::string_view text) {
        ++warnings_;
        print(text);
    }
    void printfWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint64_t warningCount() const { return warnings_; }

    // Empties the output (the `clear` command).
    void clear();
    // One character code from the typing path. 254 shows or hides the console and does
    // nothing else; while shown, the other console keys act and the rest are ignored. The
    // typing callback passes every code here as it is: the toggle is handled inside.
    void typeKey(int code);
    // Draws output and command line onto the screen while shown; runTime blinks the caret.
    void drawFrame(double runTime);

    // Runs a line as if typed and entered: echo, execute, "unknown command.\n".
    // Returns the execute result (0 or 20).
    int enterLine(std::string_view line);

    bool shown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }
    // The command line: the current slot's text after the prompt, up to the caret.
    std::string_view commandLine() const;
    // Output line number n (taken modulo CONSOLE_LINES) as its 38 ring characters.
    std::string_view ringLine(int32_t n) const;
    // The 38 characters drawn in row `row` (0 at the top) of a view of `rows` output rows,
    // following the newest line and the scroll position.
    std::string_view outputRow(int32_t row, int32_t rows) const;
    // The 38 characters drawn for the command line: prompt, text, caret ('_' or blank),
    // blanks; scrolled so that the caret stays in the last column of a long line.
    std::array<char, CONSOLE_COLUMNS> commandLineRow(bool caretVisible) const;
    // The caret shows while the whole part of runTime * 4 is odd.
    static bool caretVisible(double runTime);
    int32_t lastLine() const { return lastLine_; }
    int32_t column() const { return column_; }
    int32_t scrollBack() const { return scrollBack_; }
    int32_t height() const { return height_; }
    int32_t caret() const { return caret_; }

private:
    void drawOutput(int32_t h);
    void drawCommandLine(double runTime);
    void enterCommandLine();
    void completeCommandLine();
    void insertCharacter(char ch);
    void recallOlder();
    void recallNewer();
    // Makes the current slot a copy of slot `from`, caret at its end.
    void recallSlot(uint32_t from);
    // Makes the current slot an empty line (the prompt alone).
    void emptyCommandLine();
    std::array<char, HISTORY_SLOT_SIZE>& currentLine() { return history_[currentSlot_]; }

    int32_t lines_ = CONSOLE_LINES;
    int32_t scrollBack_ = 0;
    int32_t lastLine_ = CONSOLE_LINES - 1;
    int32_t column_ = 0;
    std::array<char, 16384> output_{};
    int32_t height_ = 0;
    int32_t columns_ = CONSOLE_COLUMNS;
    std::array<std::array<char, HISTORY_SLOT_SIZE>, HISTORY_SLOTS> history_{};
    uint32_t currentSlot_ = 0;
    uint32_t browseSlot_ = 0;
    int32_t caret_ = 1;
    CommandRegistry commands_;
    const Font* font_;
    IndexedImage* screen_;
    bool shown_ = false;
    int32_t areaHeight_ = 240;
    bool carriageReturnPending_ = false;
    bool inWord_ = false;  // the last printed character belongs to a word (codes 33 to 127)
    std::array<char, 4096> printBuffer_{};
    std::function<void(std::string_view)> listener_;
    uint64_t failures_ = 0;
    uint64_t warnings_ = 0;
    void printv(const char* format, va_list args);
};
