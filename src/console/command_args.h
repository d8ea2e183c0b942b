#pragma once
// The arguments of one command call: the line tokenized, and the two number-reading rules
// that handlers use. Each call owns its own tokens, so a handler may run another line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

inline constexpr int MAX_TOKENS = 80;

class CommandArgs {
public:
    // Tokenizes a line: blanks (codes 1 to 32) separate tokens, a line feed or "//" ends the
    // line, a double-quoted token may hold blanks, and each of { } ( ) ' : is a token alone.
    // At most MAX_TOKENS tokens are kept.
    explicit CommandArgs(std::string_view line);

    int count() const { return static_cast<int>(tokens_.size()); }
    // Token i (0 is the command word), or nothing past the count.
    std::optional<std::string_view> arg(int i) const;
    // The raw line from the first argument to its end, or nothing when there is no argument.
    std::optional<std::string_view> argumentText() const;

private:
    std::vector<std::string> tokens_;
    std::string line_;  // the line as given; argumentText points into it
    std::optional<size_t> argumentStart_;
};

// The argument text up to the end of its line (empty without arguments).
std::string_view argumentLine(const CommandArgs& args);

// Decimal with optional sign; no digits gives 0; wraps on 32-bit overflow.
int32_t readDecimal(std::string_view text);
// Like readDecimal but "0x" selects hexadecimal and a leading "0" octal; clamps to 32 bits.
int32_t readInteger(std::string_view text);
// readInteger's numbers, but only when the whole text is one: nothing for "abc", "12ab" or "".
std::optional<int32_t> readNumber(std::string_view text);
inline int32_t readDecimal(std::optional<std::string_view> text) { return text ? readDecimal(*text) : 0; }
inline int32_t readInteger(std::optional<std::string_view> text) { return text ? readInteger(*text) : 0; }
