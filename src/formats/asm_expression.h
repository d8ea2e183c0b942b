#pragma once
// Constant expressions and labels as the mappings sources write them. An expression holds
// numbers ($hex, decimal, %binary), symbols (labels and constants), "*" for the place the
// statement stands at, the unary operators - + ~, the binary operators * /, + -, << >>, &
// and | (in falling order of precedence, as in C; left to right within a level) and
// parentheses.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "common/result.h"

// The value of a symbol an expression names, or why there is none.
using AsmSymbols = std::function<Result<int64_t>(std::string_view name)>;

// The value, or why there is none: `"foo" is not a number`, a division by zero, a value
// beyond 64 bits, an operator without an operand. Without symbols every name is no number.
Result<int64_t> evaluateAsmExpression(std::string_view text);
// With symbols: a name is looked up, and "*" where an operand stands is `location`.
Result<int64_t> evaluateAsmExpression(std::string_view text, const AsmSymbols& symbols, int64_t location);

// Whether text is a whole label: a letter, '_', '.' or '@', then letters, digits and _ . @ ?
bool isAsmLabel(std::string_view text);

// The two labels of "Frame_1-Map_X" (blanks allowed around the '-'); nothing for anything else.
struct AsmLabelDifference {
    std::string_view label;
    std::string_view base;
};
std::optional<AsmLabelDifference> labelDifference(std::string_view text);
