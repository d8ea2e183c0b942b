/*
 * Takes one assembly line apart into views of its label, mnemonic, operands and comment, and
 * splits an operand list at its top-level commas. scanAsmLine moves a single cursor from left to
 * right. It reads a column-0 label, then blanks, then either "=" after a label or a name, which
 * may turn out to be an indented label followed by the real mnemonic. Everything before the first
 * ';' after that becomes the trimmed operands. Every view returned points into the caller's line,
 * so the line must outlive the parts.
 */
#include "formats/asm_line.h"

#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return isLetter(c) || c == '_' || c == '.' || c == '@'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '?'; }

size_t skipBlanks(std::string_view line, size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}
size_t nameEnd(std::string_view line, size_t at) {
    // Returns `at` unchanged when no name starts there, which callers read as "nothing here"; for
    // "dc.b $10" from 0 it returns 4, stopping at the blank.
    if (at >= line.size() || !isNameStart(line[at])) return at;
    while (at < line.size() && isNameChar(line[at])) ++at;
    return at;
}
// A word ends only at the line's end, a blank or ';', so "dc.b;x" passes while "dc.b$10" is
// refused at the '$'.
bool endsWord(std::string_view line, size_t at) { return at >= line.size() || isBlank(line[at]) || line[at] == ';'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

Failure unreadable(std::string_view line, size_t at) {
    // substr clamps at the line's end, so the quote shows at most 12 characters from the failing
    // position.
    return fail("cannot read \"" + std::string(line.substr(at, 12)) + "\"");
}

}  // namespace

Result<AsmLineParts> scanAsmLine(std::string_view line) {
    AsmLineParts parts;
    size_t at = 0;
    if (!line.empty() && !isBlank(line[0]) && line[0] != ';') {
        // Column 0: a label, with or without its colon.
        const size_t end = nameEnd(line, 0);
        if (end == 0) return unreadable(line, 0);
        parts.label = line.substr(0, end);
        at = end;
        // After a colon the line may go on at once ("Frame:dc.b 0"), as after an indented one.
        if (at < line.size() && line[at] == ':') {
            ++at;
        } else if (!endsWord(line, at) && line[at] != '=') {
            return unreadable(line, at);
        }
    }
    at = skipBlanks(line, at);
    // "Name = value" (also ":="): a constant, "=" standing as its directive.
    if (!parts.label.empty() && at < line.size() && line[at] == '=') {
        parts.mnemonic = line.substr(at, 1);
        parts.mnemonicBegin = at;
        parts.mnemonicEnd = at + 1;
        at += 1;
    } else if (at < line.size() && line[at] != ';') {
        size_t end = nameEnd(line, at);
        if (end == at) return unreadable(line, at);
        // Only a line without a column-0 label is checked for an indented one; a second name after
        // a column-0 label is taken as the mnemonic.
        if (parts.label.empty() && end < line.size() && line[end] == ':') {
            // An indented label, which needs its colon.
            parts.label = line.substr(at, end - at);
            at = skipBlanks(line, end + 1);
            end = nameEnd(line, at);
            // After an indented label only the end of the line, a comment or a name may follow;
            // "Loop: *" fails here.
            if (at < line.size() && line[at] != ';' && end == at) return unreadable(line, at);
        }
        if (end > at) {
            if (!endsWord(line, end)) return unreadable(line, end);
            parts.mnemonic = line.substr(at, end - at);
            parts.mnemonicBegin = at;
            parts.mnemonicEnd = end;
            at = end;
        }
    }
    // The first ';' after the mnemonic starts the comment, whatever stands before it among the
    // operands.
    const size_t semicolon = line.find(';', at);
    const size_t codeEnd = semicolon == std::string_view::npos ? line.size() : semicolon;
    if (semicolon != std::string_view::npos) parts.comment = line.substr(semicolon);
    parts.operands = trimmed(line.substr(at, codeEnd - at));
    // With no operands the end falls back to mnemonicEnd, which stays 0 when the line has no
    // statement either.
    parts.operandsEnd = parts.operands.empty() ? parts.mnemonicEnd
                                               : static_cast<size_t>(parts.operands.data() - line.data()) +
                                                     parts.operands.size();
    return parts;
}

std::vector<std::string_view> splitAsmOperands(std::string_view operands) {
    std::vector<std::string_view> list;
    if (trimmed(operands).empty()) return list;
    // A ')' at depth 0 is ignored so the depth never goes negative; "(a,b),c" splits into "(a,b)"
    // and "c".
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < operands.size(); ++i) {
        const char c = operands[i];
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == ',' && depth == 0) {
            list.push_back(trimmed(operands.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The text after the last comma is always kept, so "a," yields "a" and an empty operand for
    // callers to refuse.
    list.push_back(trimmed(operands.substr(start)));
    return list;
}
