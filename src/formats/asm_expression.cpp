/*
 * Evaluates one assembler-style integer expression by recursive descent over 64-bit values.
 * Precedence runs from | (lowest) through &, the shifts, + and -, * and /, down to unary
 * operators, parentheses and operands; each binary level is the same left-associative loop. Every
 * overflow, bad digit, division by zero or stray character becomes a failed Result with a message.
 * Without symbols only numbers are accepted; with them, labels go to the symbols and a lone "*"
 * operand yields the given location.
 */
#include "formats/asm_expression.h"

#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isLabelStart(char c) { return isLetter(c) || c == '_' || c == '.' || c == '@'; }
bool isLabelChar(char c) { return isLabelStart(c) || isDigit(c) || c == '?'; }
bool isWordChar(char c) { return isLabelChar(c) || c == '$' || c == '%'; }

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // 99 is above every base used, so any non-digit fails the digit check in parseNumber.
    return 99;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Recursive descent over one expression; every failure ends the whole evaluation.
class Evaluator {
public:
    Evaluator(std::string_view text, const AsmSymbols* symbols, int64_t location)
        : text_(text), symbols_(symbols), location_(location) {}

    // The whole text must be consumed: in "3 foo" the number 3 parses, then the leftover "foo" is
    // reported as unexpected.
    Result<int64_t> run() {
        skipBlanks();
        if (position_ == text_.size()) return fail("empty expression");
        auto value = parseOr();
        if (!value) return value;
        skipBlanks();
        if (position_ != text_.size()) return unexpected();
        return value;
    }

private:
    // Deep enough for any real source, shallow enough for the stack under a fuzzer.
    static constexpr int MAX_DEPTH = 64;

    std::string_view text_;
    const AsmSymbols* symbols_;
    int64_t location_;
    size_t position_ = 0;
    // Counts the unary and parenthesis levels now open, checked against MAX_DEPTH.
    int depth_ = 0;

    void skipBlanks() {
        while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
    }
    bool take(std::string_view op) {
        skipBlanks();
        if (text_.substr(position_, op.size()) != op) return false;
        // "<" alone is no operator of ours; neither is "<<" followed by another '<'.
        position_ += op.size();
        return true;
    }
    bool peekIs(std::string_view op) {
        skipBlanks();
        return text_.substr(position_, op.size()) == op;
    }

    Failure unexpected() const {
        if (position_ >= text_.size()) return fail(quoted(text_) + " is incomplete");
        // Quotes a whole word when the fault starts with one, otherwise the single character:
        // "foo" in "3 foo", but ")" in "1)".
        size_t end = position_ + 1;
        while (end < text_.size() && isWordChar(text_[position_]) && isWordChar(text_[end])) ++end;
        return fail("unexpected " + quoted(text_.substr(position_, end - position_)) + " in " + quoted(text_));
    }
    static Failure tooLarge() { return fail("value too large"); }

    using Binary = bool (*)(int64_t, int64_t, int64_t&);
    static bool add(int64_t a, int64_t b, int64_t& r) { return !__builtin_add_overflow(a, b, &r); }
    static bool subtract(int64_t a, int64_t b, int64_t& r) { return !__builtin_sub_overflow(a, b, &r); }
    static bool multiply(int64_t a, int64_t b, int64_t& r) { return !__builtin_mul_overflow(a, b, &r); }

    // One level of left-associative binary operators, each with its operation.
    template <class Next, size_t N>
    Result<int64_t> level(Next next, const std::string_view (&ops)[N]) {
        auto left = (this->*next)();
        if (!left) return left;
        int64_t value = *left;
        for (;;) {
            size_t which = N;
            for (size_t i = 0; i < N; ++i) {
                if (peekIs(ops[i])) {
                    which = i;
                    break;
                }
            }
            if (which == N) return value;
            take(ops[which]);
            auto right = (this->*next)();
            if (!right) return right;
            auto combined = apply(ops[which], value, *right);
            if (!combined) return combined;
            value = *combined;
        }
    }

    static Result<int64_t> apply(std::string_view op, int64_t a, int64_t b) {
        int64_t r = 0;
        if (op == "+") return add(a, b, r) ? Result<int64_t>(r) : tooLarge();
        if (op == "-") return subtract(a, b, r) ? Result<int64_t>(r) : tooLarge();
        if (op == "*") return multiply(a, b, r) ? Result<int64_t>(r) : tooLarge();
        if (op == "/") {
            if (b == 0) return fail("division by zero");
            if (a == INT64_MIN && b == -1) return tooLarge();
            return a / b;
        }
        if (op == "&") return a & b;
        if (op == "|") return a | b;
        // Only the shifts get this far; their count must lie in 0..62.
        if (b < 0 || b > 62) return fail("shift by " + std::to_string(b) + " is out of range");
        if (op == ">>") return a >> b;
        // "<<": the result must stay inside 64 bits.
        if (a > (INT64_MAX >> b) || a < (INT64_MIN >> b)) return tooLarge();
        return static_cast<int64_t>(static_cast<uint64_t>(a) << b);
    }

    Result<int64_t> parseOr() {
        static constexpr std::string_view ops[] = {"|"};
        return level(&Evaluator::parseAnd, ops);
    }
    Result<int64_t> parseAnd() {
        static constexpr std::string_view ops[] = {"&"};
        return level(&Evaluator::parseShift, ops);
    }
    Result<int64_t> parseShift() {
        static constexpr std::string_view ops[] = {"<<", ">>"};
        return level(&Evaluator::parseSum, ops);
    }
    Result<int64_t> parseSum() {
        static constexpr std::string_view ops[] = {"+", "-"};
        return level(&Evaluator::parseProduct, ops);
    }
    Result<int64_t> parseProduct() {
        static constexpr std::string_view ops[] = {"*", "/"};
        return level(&Evaluator::parseUnary, ops);
    }

    Result<int64_t> parseUnary() {
        // Each unary operator and each parenthesis passes through here, so nesting deeper than
        // MAX_DEPTH fails instead of recursing further; the counter is restored on the way out.
        if (++depth_ > MAX_DEPTH) return fail("expression nested too deeply");
        auto value = parseUnaryAtDepth();
        --depth_;
        return value;
    }

    Result<int64_t> parseUnaryAtDepth() {
        skipBlanks();
        if (take("-")) {
            auto value = parseUnary();
            if (!value) return value;
            // Negating INT64_MIN has no 64-bit result.
            if (*value == INT64_MIN) return tooLarge();
            return -*value;
        }
        if (take("+")) return parseUnary();
        if (take("~")) {
            auto value = parseUnary();
            if (!value) return value;
            return ~*value;
        }
        if (take("(")) {
            auto value = parseOr();
            if (!value) return value;
            if (!take(")")) return unexpected();
            return value;
        }
        // Where an operand stands, "*" is the place of the statement.
        if (symbols_ != nullptr && take("*")) return location_;
        return parseNumber();
    }

    Result<int64_t> parseNumber() {
        skipBlanks();
        const size_t start = position_;
        size_t end = start;
        while (end < text_.size() && isWordChar(text_[end])) ++end;
        if (end == start) return unexpected();
        position_ = end;
        const std::string_view word = text_.substr(start, end - start);

        int base = 10;
        std::string_view digits = word;
        // "$1F" reads in base 16 as 31 and "%101" in base 2 as 5; a prefix with no digits, or a
        // digit outside the base such as the "x" in "1x", fails as not a number.
        if (word[0] == '$') {
            base = 16;
            digits.remove_prefix(1);
        } else if (word[0] == '%') {
            base = 2;
            digits.remove_prefix(1);
        } else if (!isDigit(word[0])) {
            // A non-numeric word goes to the symbols only when they were given and *symbols_ tests
            // true; otherwise it is an error.
            if (symbols_ != nullptr && *symbols_ && isLabelStart(word[0])) return (*symbols_)(word);
            return fail(quoted(word) + " is not a number");
        }
        if (digits.empty()) return fail(quoted(word) + " is not a number");
        int64_t value = 0;
        for (char c : digits) {
            const int digit = digitValue(c);
            if (digit >= base) return fail(quoted(word) + " is not a number");
            // Each step multiplies and adds with overflow checks, so a literal past INT64_MAX
            // fails as too large rather than wrapping.
            if (!multiply(value, base, value) || !add(value, digit, value)) return tooLarge();
        }
        return value;
    }
};

// Strips spaces and tabs only.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

Result<int64_t> evaluateAsmExpression(std::string_view text) { return Evaluator(text, nullptr, 0).run(); }

Result<int64_t> evaluateAsmExpression(std::string_view text, const AsmSymbols& symbols, int64_t location) {
    return Evaluator(text, &symbols, location).run();
}

// A label starts with a letter, '_', '.' or '@'; later characters may also be digits or '?'.
bool isAsmLabel(std::string_view text) {
    if (text.empty() || !isLabelStart(text[0])) return false;
    for (char c : text) {
        if (!isLabelChar(c)) return false;
    }
    return true;
}

std::optional<AsmLabelDifference> labelDifference(std::string_view text) {
    // Splits at the first '-', so "a - b - c" leaves "b - c" as the base, which is no label, and
    // yields nothing.
    const size_t minus = text.find('-');
    if (minus == std::string_view::npos) return std::nullopt;
    const std::string_view label = trimmed(text.substr(0, minus));
    const std::string_view base = trimmed(text.substr(minus + 1));
    if (!isAsmLabel(label) || !isAsmLabel(base)) return std::nullopt;
    return AsmLabelDifference{label, base};
}
