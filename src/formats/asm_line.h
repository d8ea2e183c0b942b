#pragma once
// One line of assembly source taken apart the way the assembler reads it:
//   [label[:]] [mnemonic [operands]] [; comment]
// A label starts in column 0 (colon optional) or, indented, ends with a colon. "Label = value"
// (or ":=") reads as the directive "=" with the value as its operand. Positions
// are kept so that a writer can replace a statement and leave the rest of the line alone.

#include <string_view>
#include <vector>

#include "common/result.h"

struct AsmLineParts {
    std::string_view label;     // without its colon; empty when the line defines none
    std::string_view mnemonic;  // "dc.b", "spritePiece", ...; empty when there is no statement
    std::string_view operands;  // without the blanks around them
    std::string_view comment;   // from the ';' on; empty when there is none
    size_t mnemonicBegin = 0;   // where the mnemonic starts in the line
    size_t mnemonicEnd = 0;     // one past it
    size_t operandsEnd = 0;     // one past the operands (or the mnemonic when there are none)

    bool empty() const { return label.empty() && mnemonic.empty(); }
};

// The parts of one line (without its line ending); a failure for what no assembler reads
// as a label or a statement, such as "*" or "dc.b$10".
Result<AsmLineParts> scanAsmLine(std::string_view line);

// Operands split at the commas outside parentheses, blanks around each removed.
std::vector<std::string_view> splitAsmOperands(std::string_view operands);
