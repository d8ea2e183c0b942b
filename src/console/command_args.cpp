/*
 * Splits a command line into tokens and reads numbers from token text. The constructor keeps a
 * copy of the line and records where the second token begins, so argumentText and argumentLine
 * return the raw rest of the line after the command word, while arg returns the tokens. readNumber
 * checks that the whole text is one number before passing it to readInteger, which clamps;
 * readDecimal wraps instead.
 */
#include "console/command_args.h"

#include <algorithm>
#include <cctype>

namespace {

// Each of these characters is a token by itself, even with no separators around it: "a:b" gives
// "a", ":" and "b".
bool isSingleCharToken(unsigned char c) {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == ':';
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Empty when the line has no second token; otherwise the raw text from that token up to the first
// line feed.
std::string_view argumentLine(const CommandArgs& args) {
    const std::string_view text = args.argumentText().value_or(std::string_view{});
    return text.substr(0, text.find('\n'));
}

CommandArgs::CommandArgs(std::string_view line) {
    // A line ends at its first NUL, as typed text would.
    line_.assign(line.substr(0, line.find('\0')));

    const std::string& text = line_;
    const size_t end = text.size();
    size_t pos = 0;
    auto code = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (;;) {
        // Separators: codes 1 to 32, but a line feed ends the line.
        while (pos < end && code(pos) >= 1 && code(pos) <= 32 && text[pos] != '\n') ++pos;
        if (pos >= end || text[pos] == '\n') break;
        // Recorded before the comment check, so "cmd // note" records the comment's start; the
        // reset after the loop clears it again.
        if (tokens_.size() == 1 && !argumentStart_) argumentStart_ = pos;

        // One token. Bytes of 128 and above count as ordinary characters.
        if (text.compare(pos, 2, "//") == 0) break;  // comment to the end of the line
        std::string token;
        bool unterminated = false;
        // An unterminated quote takes the rest of the line as its token and ends tokenizing, so
        // pos need not move past it.
        if (text[pos] == '"') {
            const size_t close = text.find_first_of("\"\n", pos + 1);
            if (close == std::string::npos || text[close] == '\n') {
                token.assign(text, pos + 1, (close == std::string::npos ? end : close) - pos - 1);
                unterminated = true;
            } else {
                token.assign(text, pos + 1, close - pos - 1);
                pos = close + 1;
            }
        } else if (isSingleCharToken(code(pos))) {
            token.assign(1, text[pos]);
            ++pos;
        } else {
            const size_t start = pos;
            while (pos < end && code(pos) >= 33 && !isSingleCharToken(code(pos))) ++pos;
            token.assign(text, start, pos - start);
        }
        // Tokens beyond MAX_TOKENS are scanned and dropped, so parsing still runs to the end of
        // the line.
        if (static_cast<int>(tokens_.size()) < MAX_TOKENS) tokens_.push_back(std::move(token));
        if (unterminated) break;
    }

    if (tokens_.size() < 2) argumentStart_.reset();  // e.g. a comment after the command word
}

std::optional<std::string_view> CommandArgs::arg(int i) const {
    if (i < 0 || i >= count()) return std::nullopt;
    return std::string_view(tokens_[static_cast<size_t>(i)]);
}

std::optional<std::string_view> CommandArgs::argumentText() const {
    if (!argumentStart_) return std::nullopt;
    return std::string_view(line_).substr(*argumentStart_);
}

int32_t readDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    // The value wraps modulo 2^32 rather than saturating: "4294967297" reads as 1, and the
    // negation wraps the same way.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> readNumber(std::string_view text) {
    // The text readInteger reads: a sign, then "0x" and hexadecimal digits, or digits (octal
    // after a leading 0). Anything after them, or no digit at all, is no number.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Hex needs a character after "0x" and octal a character after the 0, so "0" alone is checked
    // as decimal and "0x" fails as octal at the 'x'.
    const bool hex = i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    const bool octal = !hex && i + 1 < text.size() && text[i] == '0';
    size_t digits = hex ? i + 2 : i;
    if (digits >= text.size()) return std::nullopt;
    // Leading spaces are not skipped here, so " 7" is refused even though readInteger would read
    // it.
    for (size_t k = digits; k < text.size(); ++k) {
        const char c = text[k];
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : octal ? c >= '0' && c <= '7' : c >= '0' && c <= '9';
        if (!ok) return std::nullopt;
    }
    return readInteger(text);
}

int32_t readInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'z') return c - 'a' + 10;
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        return 99;
    };
    // A leading 0 not followed by "0x" and a hex digit selects octal and is read as the first
    // digit, so "0xg" reads as 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && digit(text[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    // Saturate well above the 32-bit range, then clamp to the nearest limit.
    constexpr uint64_t cap = uint64_t{1} << 40;
    uint64_t value = 0;
    for (; i < text.size() && digit(text[i]) < base; ++i) {
        value = std::min<uint64_t>(cap, value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit(text[i])));
    }
    const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return static_cast<int32_t>(std::clamp<int64_t>(signedValue, INT32_MIN, INT32_MAX));
}
