#pragma once
// Constant expressions and labels as the mappings sources write them. An expression holds
// numbers ($hex, decimal, %binary), the unary operators - + ~, the binary operators * /,
// + -, << >>, & and | (in falling order of precedence, as in C; left to right within a
// level) and parentheses. Symbols have no value here: the only symbol arithmetic a mappings
// source holds is a table entry's "Frame-Table", which labelDifference() reads.

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.h"

// The value, or why there is none: `"foo" is not a number`, a division by zero, a value
// beyond 64 bits, an operator without an operand.
Result<int64_t> evaluateAsmExpression(std::string_view text);

// Whether text is a whole label: a letter, '_', '.' or '@', then letters, digits and _ . @ ?
bool isAsmLabel(std::string_view text);

// The two labels of "Frame_1-Map_X" (blanks allowed around the '-'); nothing for anything else.
struct AsmLabelDifference {
    std::string_view label;
    std::string_view base;
};
std::optional<AsmLabelDifference> labelDifference(std::string_view text);
