// Reading a mappings source as the assembler builds it: every line's statement laid out at
// its place, the bytes built (labels, constants and "*" as the assembler gives them), the
// chosen table read from those bytes with the binary loader's rules; then the blocks of text
// a writer can keep or rewrite, and the style facts it needs to add lines like the file's own.

#include <algorithm>
#include <map>
#include <set>

#include "common/bytes.h"
#include "formats/asm_expression.h"
#include "formats/asm_line.h"
#include "formats/asm_source.h"
#include "formats/offset_table.h"

namespace {

// Compares ASCII letters without regard to case, so "DC.W" and "dc.w" name the same mnemonic;
// every other byte must match exactly.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view w) { return sameWord(word, w); });
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Returns the run of blanks and tabs at the start, used to copy a source's spacing into its style
// facts.
std::string leadingBlanks(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
    return std::string(text.substr(0, n));
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// `part` must be a view into `line`; its position is the distance between the two pointers.
size_t offsetIn(std::string_view line, std::string_view part) {
    return static_cast<size_t>(part.data() - line.data());
}

// What a line's statement is.
enum class Op : uint8_t { None, Data, Even, Constant, Table, Entry, Header, Piece };

// A raw table entry "Frame-Table" (also "byte_7E2C+2-Table"): what it names and the label it
// is relative to, split at the last '-' outside parentheses; nothing for other values.
struct RawEntry {
    std::string_view target;
    std::string_view base;
};
// The minus taken is the last one at depth zero, so "byte_7E2C+2-Table" yields target
// "byte_7E2C+2" and base "Table", and "(A-B)-C" yields "(A-B)" and "C". The base must be a whole
// label, while the target only has to start, after any opening parentheses, with a character a
// label may start with, so "$10-Table" is no entry.
std::optional<RawEntry> rawEntry(std::string_view value) {
    int depth = 0;
    size_t minus = std::string_view::npos;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '(') ++depth;
        if (value[i] == ')' && depth > 0) --depth;
        if (value[i] == '-' && depth == 0) minus = i;
    }
    if (minus == std::string_view::npos) return std::nullopt;
    const std::string_view target = trimmed(value.substr(0, minus));
    const std::string_view base = trimmed(value.substr(minus + 1));
    size_t first = 0;
    while (first < target.size() && target[first] == '(') ++first;
    // One character is a label exactly when a label may start with it: a letter, '_', '.' or '@'.
    const bool named = first < target.size() && isAsmLabel(target.substr(first, 1));
    if (!named || !isAsmLabel(base)) return std::nullopt;
    return RawEntry{target, base};
}

// Constants may name constants: this deep at most (real sources need two).
constexpr int MAX_CONSTANT_DEPTH = 16;

}  // namespace

// Reads one source and any other files through a fixed sequence of passes driven by read(); a
// reader serves one read, since finish moves its source out.
class AsmReader {
public:
    // The file read's lines are copied into source_.lines_ and the other texts into a shared
    // vector that source_ keeps. files_ then holds views into those strings, with files_[0] the
    // file read and files_[k + 1] the k-th other file. symbolLookup_ captures `this`, so a reader
    // must stay where it was built.
    AsmReader(std::string_view text, AsmKind kind, int version, std::span<const AsmOtherSource> others,
              AsmReadNotes* notes)
        : notes_(notes) {
        source_.kind_ = kind;
        source_.version_ = version;
        splitLines(text);
        auto kept = std::make_shared<std::vector<AsmSource::OtherFile>>();
        for (const AsmOtherSource& other : others) kept->push_back({other.name, std::string(other.text)});
        source_.others_ = kept;
        files_.resize(1 + kept->size());
        // Views are taken only after every line has been pushed, as a growing vector may move its
        // strings and leave earlier views pointing at nothing.
        for (const AsmSource::Line& line : source_.lines_) files_[0].texts.push_back(line.text);
        for (size_t k = 0; k < kept->size(); ++k) {
            files_[k + 1].name = (*kept)[k].name;
            splitViews((*kept)[k].text, files_[k + 1].texts);
        }
        symbolLookup_ = [this](std::string_view name) { return lookup(name); };
    }

    // Every file is scanned and laid out before any expression is evaluated, so labels of any
    // file, used before or after their definition, already have places. Bytes are built before
    // entries are resolved, because a record's count is read from the built image. The first
    // problem of any pass fails the whole read.
    Result<AsmLoad> read(std::string_view tableLabel) {
        for (size_t f = 0; f < files_.size(); ++f) {
            if (auto problem = scan(f); !problem.empty()) return fail(problem);
        }
        for (size_t f = 0; f < files_.size(); ++f) {
            if (auto problem = layOut(f); !problem.empty()) return fail(problem);
        }
        // Each header's macro defines "Label_Begin" at its first piece (unless a file does).
        for (auto& [name, place] : begins_) symbols_.emplace(std::move(name), Symbol{Symbol::State::Place, place, 0, 0, {}});
        for (size_t f = 0; f < files_.size(); ++f) {
            if (auto problem = structure(f); !problem.empty()) return fail(problem);
        }
        for (size_t b = 0; b < blocks_.size(); ++b) {
            for (const std::string& label : blocks_[b].frame.labels) blockByLabel_.emplace(label, b);
        }
        for (const TableCode& table : tables_) {
            // Entry lines are gathered so that build skips their words, which resolveTables writes
            // relative to their tables.
            for (size_t line : table.lines) entryLines_.insert({table.file, line});
        }
        const auto chosen = chooseTable(tableLabel);
        if (!chosen) return fail(chosen.reason());
        chosen_ = *chosen;
        for (size_t f = 0; f < files_.size(); ++f) {
            if (auto problem = build(f); !problem.empty()) return fail(problem);
        }
        resolveTables();
        if (auto problem = checkVersion(); !problem.empty()) return fail(problem);
        if (auto problem = checkChosen(); !problem.empty()) return fail(problem);
        auto records = readChosen();
        if (!records) return fail(records.reason());
        // makeFrames turns blocks into source_.frames_, which warn reads through blocks and
        // finishSpans walks directly, so both must follow it.
        makeFrames();
        warn();
        finishSpans();
        return finish(std::move(*records));
    }

private:
    // One file's lines as statements at their places.
    struct Code {
        std::string name;                     // empty for the file read; else the other file's name
        std::vector<std::string_view> texts;  // each line without its ending
        std::vector<AsmLineParts> parts;
        std::vector<Op> ops;
        std::vector<int64_t> address;  // where each line's statement stands; one more: the end
        // base and end bound the file's bytes, [base, end), in the one image all files share.
        int64_t base = 0;
        int64_t end = 0;
    };
    struct Symbol {
        // Pending marks a constant not yet evaluated; Evaluating marks one being worked out, so
        // meeting it again means a cycle; Done and Failed keep the outcome, so each constant is
        // evaluated once.
        enum class State : uint8_t { Place, Pending, Evaluating, Done, Failed };
        State state = State::Place;  // Place: a label, its value the place it stands at
        // For a pending constant this holds the place of its line, which becomes "*" in its
        // expression; once Done it holds the result.
        int64_t value = 0;
        size_t file = 0;  // a constant's line
        size_t line = 0;
        std::string failure;
    };
    struct Label {
        std::string name;
        size_t line = 0;
    };
    // A table of any file: its place, what each entry names and where; the entries' targets
    // as the game reads them, and the spans they read.
    struct TableCode {
        size_t file = 0;
        size_t index = 0;  // in source_.tables_ (the file read) or of its file's tables
        bool macro = true;
        std::string label;
        std::vector<std::string> entries;
        std::vector<size_t> lines;
        std::vector<int64_t> places;  // each entry word's place
        int64_t address = 0;
        // targets: the place the game reads for each entry, empty when its word could not be
        // worked out; spans: the [start, end) bytes of the record found there, empty when it would
        // leave its file.
        std::vector<std::optional<int64_t>> targets;
        std::vector<std::optional<std::pair<int64_t, int64_t>>> spans;
        std::vector<std::string> problems;  // why an entry reads nothing
        std::vector<std::string> missing;   // the undefined label an entry names
    };
    // A labelled run of raw rows, or a header's block, of the file read.
    struct BlockCode {
        AsmSource::Frame frame;
        bool regular = true;               // laid out as one frame: header, one row a unit or exact rows
        std::vector<std::pair<size_t, int64_t>> dataRows;  // raw: each row's line and bytes
        size_t endLine = 0;                // one past its own lines (raw: the run; macro: the _End line)
        std::vector<size_t> strayPieces;   // macro: pieces after the _End line
        std::string endLabel;
    };

    AsmSource source_;
    AsmReadNotes* notes_;
    std::vector<Code> files_;
    std::map<std::string, Symbol, std::less<>> symbols_;
    // Header "_Begin" places gathered during layout; they become symbols only after every file's
    // own labels are defined.
    std::vector<std::pair<std::string, int64_t>> begins_;
    std::map<std::string, size_t, std::less<>> blockByLabel_;
    std::set<std::pair<size_t, size_t>> entryLines_;  // (file, line) of every table entry
    AsmSymbols symbolLookup_;
    // Names the last symbol a lookup did not find; evaluate clears it first, so after a failure it
    // tells an undefined label from other failures.
    std::string missing_;
    // How many constants are being evaluated inside one another at this moment, bounded by
    // MAX_CONSTANT_DEPTH.
    int depth_ = 0;
    std::vector<uint8_t> image_;
    std::vector<TableCode> tables_;
    std::vector<BlockCode> blocks_;
    // An index into source_.tables_, which holds the file read's tables only.
    size_t chosen_ = 0;
    std::vector<std::string> warnings_;

    // Structure pass state.
    enum class State { Outside, MacroTable, MacroBlock, AfterMacro, RawChunk };
    // The structure pass is one state machine per file: outside, inside a macro table, inside a
    // macro block up to its _End label, just after that label where stray pieces are caught, or
    // inside a run of raw data rows.
    State state_ = State::Outside;
    // Labels seen since the last statement; the next table, header or labelled data row takes them
    // all as its names.
    std::vector<Label> pending_;
    TableCode table_;
    AsmSource::Table tableText_;
    BlockCode block_;
    std::vector<Label> chunkLabels_;
    std::vector<size_t> chunk_;  // its rows' lines
    // Each flag makes a style fact come from the first line of its sort in the file read; later
    // lines of that sort teach nothing.
    bool learnedMacroTable_ = false, learnedMacroEntry_ = false, learnedMacroHeader_ = false;
    bool learnedPiece_ = false, learnedEnd_ = false, learnedRawEntry_ = false, learnedRawHeader_ = false;
    bool learnedByteRow_ = false, learnedWordRow_ = false, learnedLabelAlone_ = false;
    bool learnedIndexComment_ = false;

    // --- lines ----------------------------------------------------------------------------

    void splitLines(std::string_view text) {
        // Each line keeps its ending ("\r\n", "\n", or empty for a last line without one) so a
        // writer can put it back, and a lone '\r' is no line break. For "a\r\nb" the lines are "a"
        // with "\r\n" and "b" with an empty ending, and finalEol_ becomes false. Empty text gives
        // no lines; the file's line ending is taken from its first line.
        size_t start = 0;
        while (start < text.size()) {
            const size_t newline = text.find('\n', start);
            if (newline == std::string_view::npos) {
                source_.lines_.push_back({std::string(text.substr(start)), ""});
                source_.finalEol_ = false;
                break;
            }
            size_t end = newline;
            if (end > start && text[end - 1] == '\r') --end;
            source_.lines_.push_back({std::string(text.substr(start, end - start)),
                                      std::string(text.substr(end, newline + 1 - end))});
            start = newline + 1;
        }
        if (!source_.lines_.empty() && !source_.lines_[0].eol.empty()) source_.style_.eol = source_.lines_[0].eol;
    }

    static void splitViews(std::string_view text, std::vector<std::string_view>& out) {
        // Splits as splitLines does but keeps only views without their endings; they point into
        // `text`, which must outlive them.
        size_t start = 0;
        while (start < text.size()) {
            const size_t newline = text.find('\n', start);
            size_t end = newline == std::string_view::npos ? text.size() : newline;
            const size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
            if (end > start && text[end - 1] == '\r') --end;
            out.push_back(text.substr(start, end - start));
            start = next;
        }
    }

    std::string lineProblem(size_t file, size_t line, std::string_view reason) const {
        // Line numbers in messages count from 1, and a line of another file is prefixed with that
        // file's name and a colon.
        const Code& code = files_[file];
        return (code.name.empty() ? "" : code.name + ": ") + "line " + std::to_string(line + 1) + ": " +
               quoted(code.texts[line]) + ": " + std::string(reason);
    }
    std::string lineProblem(size_t line, std::string_view reason) const { return lineProblem(0, line, reason); }

    std::string_view text(size_t line) const { return files_[0].texts[line]; }
    const AsmLineParts& part(size_t line) const { return files_[0].parts[line]; }
    bool mappings() const { return source_.kind_ == AsmKind::Mappings; }
    // Only the header macro of the kind being read counts as a header; the other kind's macros are
    // refused in scan.
    std::string headerMacro() const { return mappings() ? "spriteHeader" : "dplcHeader"; }
    int countSize() const { return asmCountSize(source_.version_); }
    int unitSize() const { return asmUnitSize(source_.kind_, source_.version_); }
    std::string unitName(int64_t n) const {
        return mappings() ? (n == 1 ? "piece" : "pieces") : (n == 1 ? "entry" : "entries");
    }

    // Statements no mappings source needs, with the reason they are refused.
    std::string refused(size_t file, size_t line, std::string_view mnemonic) const {
        // Every mnemonic scan does not know ends the read; the reason given depends on which list
        // holds the word, case ignored.
        if (isOneOf(mnemonic, {"include", "binclude", "incbin"})) {
            return lineProblem(file, line, quoted(mnemonic) + " is not supported: the table must be in this file");
        }
        if (isOneOf(mnemonic, {"if", "ifdef", "ifndef", "ifeq", "ifne", "else", "elseif", "endif", "endc"})) {
            return lineProblem(file, line, "conditional assembly (" + quoted(mnemonic) + ") is not supported");
        }
        if (isOneOf(mnemonic, {"spriteHeader", "spritePiece", "spritePiece2P", "dplcHeader", "dplcEntry"})) {
            return lineProblem(file, line, quoted(mnemonic) + (mappings() ? " does not belong in sprite mappings"
                                                                         : " does not belong in DPLC tables"));
        }
        return lineProblem(file, line, quoted(mnemonic) + " is not a known macro or directive");
    }

    bool isPieceMacro(std::string_view m) const {
        // In DPLC sources only dplcEntry is a piece; in mappings spritePiece and spritePiece2P
        // both are, told apart only when build makes their bytes.
        return mappings() ? isOneOf(m, {"spritePiece", "spritePiece2P"}) : sameWord(m, "dplcEntry");
    }

    // --- statements and places --------------------------------------------------------------

    // Lines are scanned once their texts are in place, so the views stay valid.
    std::string scan(size_t f) {
        // Each line yields one parts entry and one op, so both stay indexed like texts; the first
        // line that cannot be read or names an unknown mnemonic ends the scan.
        Code& code = files_[f];
        code.parts.reserve(code.texts.size());
        code.ops.reserve(code.texts.size());
        for (size_t i = 0; i < code.texts.size(); ++i) {
            auto parts = scanAsmLine(code.texts[i]);
            if (!parts) return lineProblem(f, i, parts.reason());
            const std::string_view m = parts->mnemonic;
            Op op = Op::None;
            if (m.empty()) {
                op = Op::None;
            } else if (isOneOf(m, {"dc.b", "dc.w"})) {
                op = Op::Data;
            } else if (sameWord(m, "even")) {
                op = Op::Even;
            } else if (m == "=" || sameWord(m, "equ")) {
                op = Op::Constant;
            } else if (sameWord(m, "mappingsTable")) {
                op = Op::Table;
            } else if (sameWord(m, "mappingsTableEntry.w")) {
                op = Op::Entry;
            } else if (sameWord(m, headerMacro())) {
                op = Op::Header;
            } else if (isPieceMacro(m)) {
                op = Op::Piece;
            } else {
                return refused(f, i, m);
            }
            code.parts.push_back(*parts);
            code.ops.push_back(op);
        }
        return {};
    }

    std::string define(std::string_view name, Symbol symbol, size_t f, size_t line) {
        // Labels of the file read must be unique. A name another file repeats, or one the file
        // read already defined, keeps its first definition, since layOut runs file 0 first and
        // emplace does not overwrite.
        if (f == 0) {
            if (!source_.labels_.emplace(name).second) return lineProblem(line, "label " + quoted(name) + " is defined twice");
        } else {
            source_.otherLabels_.emplace(name);
        }
        // The file read comes first; the other files add the labels it lacks.
        symbols_.emplace(std::string(name), symbol);
        return {};
    }

    // Every statement at its place: the files one after the other, each from an even place.
    std::string layOut(size_t f) {
        // Places advance by each statement's size, as the assembler would emit it, without
        // evaluating anything; each line's label names the place where its statement starts.
        Code& code = files_[f];
        // Another file starts at the previous file's end rounded up to even: an end of 0x35 gives
        // 0x36, and an end of 0x36 stays 0x36.
        const int64_t start = f == 0 ? 0 : (files_[f - 1].end + 1) & ~int64_t{1};
        code.base = start;
        int64_t at = start;
        code.address.resize(code.texts.size() + 1);
        for (size_t i = 0; i < code.texts.size(); ++i) {
            const AsmLineParts& p = code.parts[i];
            code.address[i] = at;
            const Op op = code.ops[i];
            if (!p.label.empty()) {
                Symbol symbol;
                // A constant's label is no place: it waits as Pending, keeping its line and the
                // place of that line for "*".
                if (op == Op::Constant) {
                    symbol.state = Symbol::State::Pending;
                    symbol.value = at;
                    symbol.file = f;
                    symbol.line = i;
                } else {
                    symbol.value = at;
                }
                if (auto problem = define(p.label, symbol, f, i); !problem.empty()) return problem;
            } else if (op == Op::Constant || op == Op::Header || op == Op::Table) {
                const std::string m = op == Op::Constant ? "a constant" : quoted(p.mnemonic);
                return lineProblem(f, i, m + " needs a label on its line");
            }
            switch (op) {
            case Op::Data: {
                const auto values = splitAsmOperands(p.operands);
                if (values.empty()) return lineProblem(f, i, quoted(p.mnemonic) + " without a value");
                // Each value takes a byte or a word with no alignment: "dc.w 1,2,3" at 5 moves the
                // place to 11.
                at += static_cast<int64_t>(values.size()) * (sameWord(p.mnemonic, "dc.w") ? 2 : 1);
                break;
            }
            // An odd place is rounded up: 5 becomes 6, while 6 stays 6.
            case Op::Even: at += at & 1; break;
            case Op::Header:
                at += countSize();
                // The _Begin label stands right after the count field: a header at 0x10 with a
                // 2-byte count puts it at 0x12.
                begins_.emplace_back(std::string(p.label) + "_Begin", at);
                break;
            case Op::Piece: at += unitSize(); break;
            case Op::Entry: at += 2; break;
            case Op::None:
            case Op::Constant:
            case Op::Table: break;
            }
        }
        // The extra address is the file's end, so address[i + 1] - address[i] is line i's size for
        // every line, the last included.
        code.address[code.texts.size()] = at;
        code.end = at;
        return {};
    }

    Result<int64_t> lookup(std::string_view name) {
        // Labels and finished constants answer at once; a pending constant is evaluated on first
        // use with its own place as "*", and its outcome, success or failure, is kept. With A = B
        // and B = A, looking up A evaluates B, which meets A while it is Evaluating.
        const auto it = symbols_.find(name);
        if (it == symbols_.end()) {
            // Only an unknown name sets missing_; a constant failing for another reason leaves it
            // as it was.
            missing_ = std::string(name);
            return fail(quoted(name) + " is not a number");
        }
        Symbol& symbol = it->second;
        switch (symbol.state) {
        case Symbol::State::Place:
        case Symbol::State::Done: return symbol.value;
        case Symbol::State::Failed: return fail(symbol.failure);
        case Symbol::State::Evaluating: return fail(quoted(name) + " is defined in terms of itself");
        case Symbol::State::Pending: break;
        }
        // A chain of pending constants deeper than the limit fails even without a cycle, and the
        // constant refused here stays Pending.
        if (depth_ >= MAX_CONSTANT_DEPTH) return fail("constants nested too deeply at " + quoted(name));
        symbol.state = Symbol::State::Evaluating;
        ++depth_;
        const Code& code = files_[symbol.file];
        auto value = evaluateAsmExpression(code.parts[symbol.line].operands, symbolLookup_, symbol.value);
        --depth_;
        // The map does not move its elements: `symbol` is still the one looked up.
        if (value) {
            symbol.state = Symbol::State::Done;
            symbol.value = *value;
        } else {
            symbol.state = Symbol::State::Failed;
            symbol.failure = value.reason();
        }
        return value;
    }

    Result<int64_t> evaluate(std::string_view expression, int64_t location) {
        // Clearing first means that after a failure missing_ names an undefined symbol only if
        // this evaluation met one.
        missing_.clear();
        return evaluateAsmExpression(expression, symbolLookup_, location);
    }

    // --- tables and blocks ------------------------------------------------------------------

    std::string structure(size_t f) {
        // The state and pending labels are reset for each file, so nothing spans two files. At the
        // file's end a macro block still open never met its _End label and is closed as irregular,
        // and an open table or raw run is closed.
        state_ = State::Outside;
        pending_.clear();
        const Code& code = files_[f];
        for (size_t i = 0; i < code.texts.size(); ++i) {
            if (auto problem = structureLine(f, i); !problem.empty()) return problem;
        }
        if (state_ == State::MacroBlock) {
            block_.regular = false;
            closeMacroBlock(f, code.texts.size());
        }
        return closeOpen(f);
    }

    std::string structureLine(size_t f, size_t i) {
        const Code& code = files_[f];
        const AsmLineParts& p = code.parts[i];
        const Op op = code.ops[i];
        bool labelTaken = false;
        // Inside a macro block only pieces, blank or comment lines and the _End label keep it
        // regular. A header, table or entry ends the block where it stands and is then read below
        // as a statement of its own; any other statement or label marks the block irregular and is
        // otherwise passed over.
        if (state_ == State::MacroBlock) {
            if (!p.label.empty() && p.label == block_.endLabel) {
                // The block ends one past the _End line; a statement on that same line is read on
                // below without the label, which belongs to the block.
                closeMacroBlock(f, i + 1);
                if (f == 0) learnEnd(i);
                if (op == Op::None) return {};
                labelTaken = true;  // the statement after the end label is no part of the frame
            } else if (op == Op::Piece) {
                block_.frame.rows.push_back(i);
                if (f == 0) learnPiece(i);
                return {};
            } else if (op == Op::None && p.label.empty()) {
                return {};
            } else if (op == Op::Header || op == Op::Table || op == Op::Entry) {
                block_.regular = false;
                closeMacroBlock(f, i);
            } else {
                block_.regular = false;  // a label, data, even or constant among its pieces
                return {};
            }
        }
        if (state_ == State::AfterMacro) {
            // Unlabelled pieces right after an _End label are stray, as the header's count, worked
            // out from _End, does not reach them; a label or any other statement ends this state.
            if ((p.label.empty() || labelTaken) && op == Op::Piece) {
                blocks_.back().strayPieces.push_back(i);
                return {};
            }
            if ((p.label.empty() || labelTaken) && op == Op::None) return {};
            state_ = State::Outside;
        }
        if (op == Op::None) {
            if (p.label.empty() || labelTaken) return {};  // blank or comment: belongs to whatever surrounds it
            // A label alone closes whatever was open and waits for the next statement; several
            // such labels all name that statement.
            if (auto problem = closeOpen(f); !problem.empty()) return problem;
            pending_.push_back({std::string(p.label), i});
            if (f == 0) learnLabelAlone(i);
            return {};
        }
        const bool labelled = !p.label.empty() && !labelTaken;
        if (op == Op::Constant) {
            // Its label is the constant's name, not a place; labels before it label what follows.
            return closeOpen(f);
        }
        if (op == Op::Entry) {
            // Entries only extend an open macro table; any other statement between them has
            // already closed it.
            if (state_ != State::MacroTable) return lineProblem(f, i, "mappingsTableEntry outside a mappingsTable");
            return addMacroEntry(f, i);
        }
        if (labelled) {
            if (auto problem = closeOpen(f); !problem.empty()) return problem;
            pending_.push_back({std::string(p.label), i});
        }
        switch (op) {
        case Op::Table: return startMacroTable(f, i);
        case Op::Header: return startMacroBlock(f, i);
        case Op::Data:
            // An unlabelled data row extends an open raw run; a labelled row, or any row after
            // labels were left waiting, starts a new run named by those labels.
            if (state_ == State::RawChunk && !labelled) {
                chunk_.push_back(i);
                return {};
            }
            if (auto problem = closeOpen(f); !problem.empty()) return problem;
            if (pending_.empty()) return {};  // bytes that no label names
            chunkLabels_ = std::move(pending_);
            pending_.clear();
            chunk_ = {i};
            state_ = State::RawChunk;
            return {};
        case Op::Even:
        case Op::Piece:
            // Pieces outside a frame are bytes like any others; labels before them are just labels.
            if (auto problem = closeOpen(f); !problem.empty()) return problem;
            pending_.clear();
            return {};
        default: return {};
        }
    }

    std::string startMacroTable(size_t f, size_t i) {
        const AsmLineParts& p = files_[f].parts[i];
        if (!p.operands.empty()) return lineProblem(f, i, "mappingsTable takes no arguments");
        // The fields are filled from the table line; first is the line of the earliest label
        // waiting for this table.
        table_ = {};
        table_.file = f;
        table_.macro = true;
        table_.label = std::string(p.label);
        // mappingsTable emits no bytes, so the table's address is also where its first entry word
        // stands, and every entry word is measured from it.
        table_.address = files_[f].address[i];
        tableText_ = {};
        for (const Label& label : pending_) tableText_.labels.push_back(label.name);
        tableText_.label = table_.label;
        tableText_.form = AsmForm::Macro;
        tableText_.first = pending_.front().line;
        // bodyStart is the line after the table statement; last grows with each entry that joins.
        tableText_.bodyStart = i + 1;
        tableText_.last = i + 1;
        pending_.clear();
        state_ = State::MacroTable;
        if (f == 0 && !learnedMacroTable_) {
            learnedMacroTable_ = true;
            // Spacing is learned from the first macro table of the file read only.
            source_.style_.tableAfterLabel = afterLabel(i);
            source_.style_.tableMnemonic = std::string(p.mnemonic);
        }
        return {};
    }

    std::string addMacroEntry(size_t f, size_t i) {
        const AsmLineParts& p = files_[f].parts[i];
        // An entry must be one operand; its text is kept as written and evaluated later at the
        // entry's own place.
        if (p.operands.empty() || splitAsmOperands(p.operands).size() != 1) {
            return lineProblem(f, i, "a table entry names one label, not " + quoted(p.operands));
        }
        table_.entries.emplace_back(p.operands);
        table_.lines.push_back(i);
        table_.places.push_back(files_[f].address[i]);
        tableText_.entries.emplace_back(p.operands);
        tableText_.entryLines.push_back(i);
        tableText_.last = i + 1;
        if (f == 0 && !learnedMacroEntry_) {
            learnedMacroEntry_ = true;
            // The indent is all the text before the mnemonic, the label included when the line has
            // one.
            source_.style_.entryIndent = std::string(text(i).substr(0, p.mnemonicBegin));
            source_.style_.entryMnemonic = std::string(p.mnemonic);
            source_.style_.entrySep = operandGap(i);
        }
        return {};
    }

    std::string startMacroBlock(size_t f, size_t i) {
        const AsmLineParts& p = files_[f].parts[i];
        if (!p.operands.empty()) return lineProblem(f, i, quoted(p.mnemonic) + " takes no arguments");
        block_ = {};
        for (const Label& label : pending_) block_.frame.labels.push_back(label.name);
        block_.frame.form = AsmForm::Macro;
        block_.frame.first = pending_.front().line;
        block_.frame.header = i;
        // The block closes at the label formed from the header's own, "Frame_0_End" for "Frame_0:
        // spriteHeader"; build looks up the same name to work out the count.
        block_.endLabel = std::string(p.label) + "_End";
        pending_.clear();
        state_ = State::MacroBlock;
        if (f == 0 && !learnedMacroHeader_) {
            learnedMacroHeader_ = true;
            source_.style_.headerAfterLabel = afterLabel(i);
        }
        return {};
    }

    // The block ends before line `end`: one past its _End line, or where something else began.
    void closeMacroBlock(size_t f, size_t end) {
        // Blocks are kept only for the file read; for other files the state returns to Outside, so
        // stray pieces are not looked for there.
        state_ = State::AfterMacro;
        if (f != 0) {
            state_ = State::Outside;
            return;
        }
        block_.frame.last = end;
        block_.endLine = end;
        blocks_.push_back(std::move(block_));
        block_ = {};
    }

    std::string closeOpen(size_t f) {
        // The state is reset before finishing, so even a failing raw run leaves Outside behind;
        // from a macro block, or just after one, nothing is kept here.
        const State state = state_;
        state_ = State::Outside;
        if (state == State::MacroTable) addTable();
        if (state == State::RawChunk) return closeChunk(f);
        return {};
    }

    void addTable() {
        // index is the table's place in source_.tables_ for the file read; tables of other files
        // keep 0 and live only in tables_.
        table_.index = table_.file == 0 ? source_.tables_.size() : 0;
        if (table_.file == 0) source_.tables_.push_back(std::move(tableText_));
        tables_.push_back(std::move(table_));
        table_ = {};
        tableText_ = {};
    }

    std::string closeChunk(size_t f) {
        const Code& code = files_[f];
        // A run is a raw table when the first value of its first row reads as "Frame-Table";
        // otherwise it is a frame, and no row of it may hold such a value.
        const size_t head = chunk_.front();
        const auto values = splitAsmOperands(code.parts[head].operands);
        if (!values.empty() && rawEntry(values.front())) return closeRawTable(f);
        for (size_t line : chunk_) {
            for (std::string_view value : splitAsmOperands(code.parts[line].operands)) {
                if (rawEntry(value)) return lineProblem(f, line, "a table entry (\"Frame-Table\") inside a frame");
            }
        }
        // Frames of other files are checked but not kept.
        if (f != 0) return {};
        BlockCode block;
        for (const Label& label : chunkLabels_) block.frame.labels.push_back(label.name);
        block.frame.form = AsmForm::Raw;
        block.frame.first = chunkLabels_.front().line;
        block.frame.header = head;
        block.endLine = chunk_.back() + 1;
        // Each row's byte count is the distance to the next line's place: "dc.w 1,2" gives 4.
        for (size_t line : chunk_) block.dataRows.emplace_back(line, code.address[line + 1] - code.address[line]);
        blocks_.push_back(std::move(block));
        return {};
    }

    std::string closeRawTable(size_t f) {
        // Every row of a raw table must be dc.w and hold entries only, each relative to one of the
        // run's labels, and the table's label is the base of its first entry. For "Map: dc.w
        // F0-Map,F1-Map" at 0x100, entries F0 and F1 stand at 0x100 and 0x102.
        const Code& code = files_[f];
        TableCode table;
        AsmSource::Table text;
        for (const Label& label : chunkLabels_) text.labels.push_back(label.name);
        text.form = AsmForm::Raw;
        text.first = chunkLabels_.front().line;
        text.bodyStart = chunk_.front();
        text.last = chunk_.back() + 1;
        table.file = f;
        table.macro = false;
        table.address = code.address[chunk_.front()];
        for (size_t line : chunk_) {
            const AsmLineParts& p = code.parts[line];
            const auto values = splitAsmOperands(p.operands);
            bool entries = false, numbers = false;
            for (size_t k = 0; k < values.size(); ++k) {
                const auto entry = rawEntry(values[k]);
                if (!entry) {
                    numbers = true;
                    continue;
                }
                entries = true;
                if (!sameWord(p.mnemonic, "dc.w")) return lineProblem(f, line, "table entries are words (dc.w)");
                if (text.label.empty()) text.label = std::string(entry->base);
                if (std::find(text.labels.begin(), text.labels.end(), entry->base) == text.labels.end()) {
                    return lineProblem(f, line, "entries must be relative to the table's own label, not " +
                                                    quoted(entry->base));
                }
                table.entries.emplace_back(entry->target);
                table.lines.push_back(line);
                table.places.push_back(code.address[line] + 2 * static_cast<int64_t>(k));
                text.entries.emplace_back(entry->target);
                text.entryLines.push_back(line);
            }
            if (entries && numbers) return lineProblem(f, line, "table entries and numbers on one line");
            if (!entries) return lineProblem(f, line, "numbers inside a table");
        }
        table.label = text.label;
        // Only the first row is checked for an index comment; learnRawEntry's answer stands for
        // the whole table.
        if (f == 0) text.indexComments = learnRawEntry(chunk_.front());
        table_ = std::move(table);
        tableText_ = std::move(text);
        addTable();
        return {};
    }

    Result<size_t> chooseTable(std::string_view tableLabel) {
        // With no label the first table of the file read is chosen; otherwise any label of a table
        // selects it, and the failure lists each table by its main label.
        const auto& tables = source_.tables_;
        if (tables.empty()) return fail("the file holds no mappings table");
        size_t chosen = 0;
        if (!tableLabel.empty()) {
            const auto found = std::find_if(tables.begin(), tables.end(), [&](const AsmSource::Table& t) {
                return std::find(t.labels.begin(), t.labels.end(), tableLabel) != t.labels.end();
            });
            if (found == tables.end()) {
                std::string names;
                for (const auto& t : tables) names += (names.empty() ? "" : ", ") + t.label;
                return fail("no table named " + quoted(tableLabel) + " (the file holds " + names + ")");
            }
            chosen = static_cast<size_t>(found - tables.begin());
        }
        return chosen;
    }

    // --- bytes ------------------------------------------------------------------------------

    bool isEntryLine(size_t f, size_t line) const { return entryLines_.count({f, line}) != 0; }

    // Every statement's bytes. Table entries are worked out with their tables, so that an
    // entry naming a label no file defines only fails the table that holds it.
    std::string build(size_t f) {
        // The image grows with zeros to cover this file's end; every label is defined by now, so
        // forward references resolve.
        Code& code = files_[f];
        if (image_.size() < static_cast<size_t>(code.end)) image_.resize(static_cast<size_t>(code.end), 0);
        for (size_t i = 0; i < code.texts.size(); ++i) {
            const AsmLineParts& p = code.parts[i];
            const int64_t at = code.address[i];
            switch (code.ops[i]) {
            case Op::Data: {
                // Rows of raw tables are left for resolveTables, which writes their words relative
                // to their table.
                if (isEntryLine(f, i)) break;
                const bool words = sameWord(p.mnemonic, "dc.w");
                int64_t place = at;
                for (std::string_view value : splitAsmOperands(p.operands)) {
                    if (value.empty()) return lineProblem(f, i, "a value is missing");
                    // Each value is evaluated at its own place, so "*" in the third value of a
                    // dc.b at 0x20 is 0x22.
                    auto number = evaluate(value, place);
                    if (!number) return lineProblem(f, i, number.reason());
                    // Signed and unsigned forms both fit: bytes from -128 to 255, words from
                    // -32768 to 65535, and put keeps the low bits, so -1 becomes $FF.
                    const int64_t low = words ? -0x8000 : -0x80;
                    const int64_t high = words ? 0xFFFF : 0xFF;
                    if (*number < low || *number > high) {
                        return lineProblem(f, i, quoted(value) + (words ? " does not fit a word" : " does not fit a byte"));
                    }
                    put(place, *number, words ? 2 : 1);
                    place += words ? 2 : 1;
                }
                break;
            }
            case Op::Constant: {
                // Every constant must have a value, as the assembler would insist.
                auto value = lookup(p.label);
                if (!value) return lineProblem(f, i, value.reason());
                break;
            }
            case Op::Header: {
                const std::string end = std::string(p.label) + "_End";
                // The _End label must exist; looking it up also evaluates it when it is a
                // constant.
                const auto endPlace = symbols_.find(end);
                if (endPlace == symbols_.end()) {
                    return lineProblem(f, i, quoted(p.mnemonic) + " without " + quoted(end));
                }
                auto endValue = lookup(end);
                if (!endValue) return lineProblem(f, i, endValue.reason());
                // What the macro writes: (End - Begin) / unit, less one in DPLC version 3.
                int64_t count = (*endValue - (at + countSize())) / unitSize();
                if (!mappings() && source_.version_ == 3) count -= 1;
                const int64_t low = countSize() == 1 ? -0x80 : -0x8000;
                const int64_t high = countSize() == 1 ? 0xFF : 0xFFFF;
                // With a 2-byte count and 6-byte units, a header at 0x10 and _End at 0x24 give
                // (0x24 - 0x12) / 6 = 3, the division truncating; a count below the field's signed
                // range is reported as an _End before the first piece.
                if (count > high) return lineProblem(f, i, "too many pieces for the count field");
                if (count < low) return lineProblem(f, i, quoted(end) + " comes before the frame's first piece");
                put(at, count, countSize());
                break;
            }
            case Op::Piece: {
                const auto args = splitAsmOperands(p.operands);
                missing_.clear();
                // The piece helpers evaluate their arguments through symbolLookup_ at the piece's
                // own place, so labels, constants and "*" work in them.
                auto bytes = mappings()
                                 ? spritePieceBytes(args, sameWord(p.mnemonic, "spritePiece2P"), source_.version_,
                                                    &symbolLookup_, at)
                                 : dplcEntryBytes(args, source_.version_, &symbolLookup_, at);
                if (!bytes) return lineProblem(f, i, bytes.reason());
                std::copy(bytes->begin(), bytes->end(), image_.begin() + at);
                break;
            }
            case Op::None:
            case Op::Even:
            case Op::Table:
            case Op::Entry: break;
            }
        }
        return {};
    }

    void put(int64_t at, int64_t value, int size) {
        // Words are written high byte first and only the low bits are kept, so -2 as a word writes
        // $FF $FE.
        const auto v = static_cast<uint32_t>(value);
        if (size == 1) {
            image_[static_cast<size_t>(at)] = static_cast<uint8_t>(v);
        } else {
            image_[static_cast<size_t>(at)] = static_cast<uint8_t>(v >> 8);
            image_[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v);
        }
    }

    RecordFormat recordFormat() const {
        RecordFormat format;
        format.countSize = countSize();
        format.unitSize = unitSize();
        // Entry words are read signed in every version but 2, and DPLC version 3 counts one less
        // than its units.
        format.signedEntries = source_.version_ != 2;
        format.countLessOne = !mappings() && source_.version_ == 3;
        format.maxUnits = int64_t{1} << 20;  // the object's limits are checked where it takes the frames
        return format;
    }

    const Code& fileAt(int64_t place) const {
        // Returns the file whose [base, end) holds the place; a place in the padding between
        // files, or outside all of them, falls back to the file read.
        for (const Code& code : files_) {
            if (place >= code.base && place < code.end) return code;
        }
        return files_[0];
    }

    // The span a record at `place` reads, when its file holds it.
    std::optional<std::pair<int64_t, int64_t>> recordSpan(int64_t place) const {
        const Code& code = fileAt(place);
        // The count is read from the built image; a record whose count field or units would run
        // past its file's end gets no span.
        if (place < code.base || place + countSize() > code.end) return std::nullopt;
        const size_t at = static_cast<size_t>(place);
        // A 2-byte count is read high byte first, as put writes it.
        const uint32_t count = countSize() == 1 ? image_[at] : static_cast<uint32_t>(image_[at] << 8 | image_[at + 1]);
        const int64_t length = countSize() + unitSize() * asmUnitsOfCount(source_.kind_, source_.version_, count);
        if (place + length > code.end) return std::nullopt;
        return std::make_pair(place, place + length);
    }

    // Each entry's word and the place the game reads from it (entries are signed words but in
    // version 2), for the tables of every file.
    void resolveTables() {
        // Each entry's word is its value less the table's address. A table at 0x100 naming a frame
        // at 0x140 stores 0x40; a word 0xFFF0 points to 0xF0 when read signed and to 0x100F0 when
        // not.
        const RecordFormat format = recordFormat();
        for (TableCode& table : tables_) {
            const size_t n = table.entries.size();
            table.targets.assign(n, std::nullopt);
            table.spans.assign(n, std::nullopt);
            table.problems.assign(n, {});
            table.missing.assign(n, {});
            for (size_t k = 0; k < n; ++k) {
                auto value = evaluate(table.entries[k], table.places[k]);
                if (!value) {
                    // A failing entry keeps its reason and the name it lacked, so only a failure
                    // in the chosen table ends the read, in checkChosen.
                    table.missing[k] = missing_;
                    table.problems[k] = value.reason();
                    continue;
                }
                const int64_t word = *value - table.address;
                if (word < -0x8000 || word > 0xFFFF) {
                    table.problems[k] = quoted(table.entries[k]) + " lies too far from the table for a word";
                    continue;
                }
                put(table.places[k], word, 2);
                const auto read = static_cast<uint16_t>(word);
                table.targets[k] = table.address + (format.signedEntries ? static_cast<int16_t>(read) : read);
            }
        }
        // Spans are read only once every table's words are in the image, since a record may cover
        // entry words.
        for (TableCode& table : tables_) {
            for (size_t k = 0; k < table.entries.size(); ++k) {
                // A negative target gets no span; checkChosen reports it for the chosen table.
                if (table.targets[k] && *table.targets[k] >= 0) table.spans[k] = recordSpan(*table.targets[k]);
            }
        }
    }

    TableCode& chosenTable() {
        // Finds the file read's table with source index chosen_; when there is none, the first
        // table of any file is returned.
        for (TableCode& table : tables_) {
            if (table.file == 0 && table.index == chosen_) return table;
        }
        return tables_.front();
    }

    // The block of the file read that a label names.
    const BlockCode* blockAt(std::string_view label) const {
        const auto found = blockByLabel_.find(label);
        return found == blockByLabel_.end() ? nullptr : &blocks_[found->second];
    }

    int64_t blockBytes(const BlockCode& block) const {
        // Bytes from the header line to the block's end line: for a raw block, its count row and
        // every row of the run.
        const Code& code = files_[0];
        return code.address[block.endLine] - code.address[block.frame.header];
    }

    // Cues read as version 3 that are written for version 2: every frame a run of rows whose
    // count equals the entry words after it.
    std::string checkVersion() {
        // Only DPLC version 3 is checked. Every entry of the chosen table must name a raw block
        // whose first row is one word equal to the number of words after it; one entry that does
        // not ends the check with no problem. Rows "dc.w 2", "dc.w x" and "dc.w y" give a count of
        // 2 and (6 - 2) / 2 = 2 words, a version-2 layout.
        if (mappings() || source_.version_ != 3) return {};
        const TableCode& table = chosenTable();
        size_t written2 = 0;
        for (size_t k = 0; k < table.entries.size(); ++k) {
            const BlockCode* block = blockAt(table.entries[k]);
            if (!block || block->frame.form != AsmForm::Raw) return {};
            const auto& rows = block->dataRows;
            if (rows.front().second != 2) return {};
            const int64_t words = (blockBytes(*block) - 2) / 2;
            const size_t at = static_cast<size_t>(files_[0].address[rows.front().first]);
            const uint32_t count = static_cast<uint32_t>(image_[at] << 8 | image_[at + 1]);
            if (count != words) return {};
            ++written2;
        }
        if (written2 == 0) return {};
        // The note records version 2 before the read fails with the message below.
        if (notes_) notes_->writtenVersion = 2;
        return "the cues are written for dplc version 2:\neach count equals the entries after it,\nwhere version 3 "
               "counts one less";
    }

    std::string checkChosen() {
        // An undefined label is noted as lying elsewhere only when some other entry resolved; the
        // first entry in order with a problem decides the message.
        TableCode& table = chosenTable();
        size_t resolved = 0;
        for (size_t k = 0; k < table.entries.size(); ++k) resolved += table.targets[k].has_value();
        for (size_t k = 0; k < table.entries.size(); ++k) {
            const size_t line = table.lines[k];
            if (!table.missing[k].empty()) {
                std::string where = " is not defined in this file";
                if (files_.size() > 1) {
                    std::string names;
                    for (size_t f = 1; f < files_.size(); ++f) names += (f == 1 ? "" : ", ") + files_[f].name;
                    where = " is not defined in this file or in " + names;
                }
                if (notes_ && resolved > 0) notes_->labelElsewhere = table.missing[k];
                return lineProblem(line, quoted(table.missing[k]) + where);
            }
            if (!table.problems[k].empty()) return lineProblem(line, table.problems[k]);
            const int64_t target = *table.targets[k];
            if (target < 0) return lineProblem(line, "frame " + std::to_string(k) + " points before the start of the file");
            // An entry with a span needs nothing more; for the rest the target is known and not
            // negative, but the record runs past its file or cannot even hold its count there.
            if (table.spans[k]) continue;
            const BlockCode* block = blockAt(table.entries[k]);
            const Code& code = fileAt(target);
            const size_t at = static_cast<size_t>(target);
            if (target + countSize() > code.end) {
                return lineProblem(line, "frame " + std::to_string(k) + " lies past the end of the file");
            }
            const uint32_t count = countSize() == 1 ? image_[at] : static_cast<uint32_t>(image_[at] << 8 | image_[at + 1]);
            const int64_t needed = countSize() + unitSize() * asmUnitsOfCount(source_.kind_, source_.version_, count);
            // For a raw block the fault is told at its header row, setting the bytes the count
            // needs against the bytes its rows hold.
            if (block && block->frame.form == AsmForm::Raw) {
                return lineProblem(block->frame.header, "the count of " + std::to_string(count) + " calls for " +
                                                            std::to_string(needed) + " bytes in the frame; its rows hold " +
                                                            std::to_string(blockBytes(*block)));
            }
            return lineProblem(line, "frame " + std::to_string(k) + " reads " + std::to_string(needed) +
                                         " bytes, past the end of the file");
        }
        return {};
    }

    // The chosen table read from the bytes as the binary loader reads a table.
    Result<std::vector<std::vector<uint8_t>>> readChosen() {
        // An empty table gives no records without parsing; otherwise the binary parser reads one
        // record per entry from the table's place in the built image.
        const TableCode& table = chosenTable();
        if (table.entries.empty()) return std::vector<std::vector<uint8_t>>{};
        const Result<ParsedTable> parsed =
            parseTable(image_, table.address, recordFormat(), static_cast<MappingFormat>(source_.version_),
                       static_cast<int64_t>(table.entries.size()));
        if (!parsed) return fail(parsed.reason());
        return parsed->records;
    }

    // --- frames for the writer ------------------------------------------------------------

    // How a raw block's rows hold its record: header row the count, then a row a unit, the
    // record ending where a row ends (rows after it are read by nothing of this frame).
    void shapeRawBlock(BlockCode& block) {
        AsmSource::Frame& frame = block.frame;
        const auto& rows = block.dataRows;
        // No record makes the block irregular; a record exactly as long as the rows keeps the
        // block as it is and counts as one row a unit only when the first row is the count and
        // every other row one unit; a shorter or longer record is checked below.
        const int64_t length = static_cast<int64_t>(frame.record.size());
        frame.rows.clear();
        frame.last = block.endLine;
        if (length == 0) {
            block.regular = false;
            return;
        }
        if (length == blockBytes(block)) {
            frame.rowPerUnit = rows.front().second == countSize() &&
                               std::all_of(rows.begin() + 1, rows.end(), [&](const auto& r) { return r.second == unitSize(); });
            if (frame.rowPerUnit) {
                for (size_t k = 1; k < rows.size(); ++k) frame.rows.push_back(rows[k].first);
            }
            return;
        }
        // Rows beyond the record: regular when they start where the record ends.
        int64_t held = 0;
        size_t k = 0;
        while (k < rows.size() && held < length) held += rows[k++].second;
        const bool rowPerUnit = rows.front().second == countSize() &&
                                std::all_of(rows.begin() + 1, rows.begin() + static_cast<long>(k),
                                            [&](const auto& r) { return r.second == unitSize(); });
        // A record longer than all the rows, or ending inside a row, leaves held unequal to
        // length, so the block is irregular.
        if (held != length || !rowPerUnit) {
            block.regular = false;
            frame.rowPerUnit = false;
            return;
        }
        frame.rowPerUnit = true;
        for (size_t r = 1; r < k; ++r) frame.rows.push_back(rows[r].first);
        frame.last = k < rows.size() ? rows[k].first : block.endLine;
    }

    // Blocks (with their records and whether their text is their own) and what entries name
    // that is no block.
    void makeFrames() {
        const Code& code = files_[0];
        for (BlockCode& block : blocks_) {
            AsmSource::Frame& frame = block.frame;
            const int64_t place = code.address[frame.header];
            // A block's record is read at its header's place, and only when that place lies in the
            // file read.
            if (const auto span = recordSpan(place); span && fileAt(place).name.empty()) {
                frame.record.assign(image_.begin() + span->first, image_.begin() + span->second);
            }
            if (frame.form == AsmForm::Raw) {
                shapeRawBlock(block);
                frame.tail = block.endLine;
            } else {
                // A macro frame's text runs through its stray pieces, though the game does not
                // read them.
                frame.tail = block.strayPieces.empty() ? frame.last : block.strayPieces.back() + 1;
                if (frame.record.empty()) block.regular = false;
                // The macro counts what lies before its end label; the block holds exactly that.
                const int64_t bytes = frame.last > 0 ? code.address[frame.last - 1] - place : 0;
                if (static_cast<int64_t>(frame.record.size()) != bytes) block.regular = false;
                // The piece rows must match the counted bytes: 20 bytes with a 2-byte count and
                // 6-byte units call for 3 rows.
                if (frame.rows.size() != static_cast<size_t>(std::max<int64_t>(0, bytes - countSize()) / unitSize())) {
                    block.regular = false;
                }
            }
            if (frame.form == AsmForm::Raw) learnRawFrame(frame);
        }
        // Ownership is decided before the frames are copied into source_, since the copies carry
        // frame.own.
        markOwnText();
        for (BlockCode& block : blocks_) {
            const size_t index = source_.frames_.size();
            // A frame is found by any label of its block.
            for (const std::string& label : block.frame.labels) source_.frameByLabel_.emplace(label, index);
            source_.frames_.push_back(block.frame);
        }
        // What entries name that is no block: label arithmetic, a label inside a frame, a frame
        // of another file, the table itself.
        for (const TableCode& table : tables_) {
            if (table.file != 0) continue;
            for (size_t k = 0; k < table.entries.size(); ++k) {
                const std::string& name = table.entries[k];
                // Each such name gets one frame that is no block, however many entries or tables
                // name it.
                if (source_.frameByLabel_.count(name)) continue;
                AsmSource::Frame frame;
                frame.labels = {name};
                frame.block = false;
                frame.own = false;
                if (table.spans[k]) {
                    frame.record.assign(image_.begin() + table.spans[k]->first, image_.begin() + table.spans[k]->second);
                }
                source_.frameByLabel_.emplace(name, source_.frames_.size());
                source_.frames_.push_back(std::move(frame));
            }
        }
        // What a save must leave as it reads.
        source_.lineAddress_ = code.address;
        // tableRecords_ follows the order of tables_ across every file, with an empty record where
        // an entry has no span.
        for (const TableCode& table : tables_) {
            std::vector<std::vector<uint8_t>> records;
            for (const auto& span : table.spans) {
                if (span) {
                    records.emplace_back(image_.begin() + span->first, image_.begin() + span->second);
                    source_.readSpans_.push_back(*span);
                } else {
                    records.emplace_back();
                }
            }
            source_.tableRecords_.push_back(std::move(records));
        }
    }

    // A block's text is its own when it is laid out as one frame, its record lies inside its
    // lines, and every entry that reads any of its bytes names it by one of its labels.
    void markOwnText() {
        // A difference array marks the bytes foreign records read: +1 at a span's start and -1 at
        // its end, the running sum then turned into a prefix count of covered bytes. For one span
        // [4, 10), bytes 4 to 9 are covered, and a block spanning [0, 6) sees covered[6] -
        // covered[0] = 2, so it is read.
        const Code& code = files_[0];
        const int64_t size = static_cast<int64_t>(image_.size());
        // Bytes read by records that are no block's own: counted per byte, then summed.
        std::vector<int64_t> foreign(static_cast<size_t>(size) + 1, 0);
        auto spanOf = [&](const BlockCode& block) {
            return std::make_pair(code.address[block.frame.first], code.address[block.frame.tail]);
        };
        for (const TableCode& table : tables_) {
            for (size_t k = 0; k < table.entries.size(); ++k) {
                if (!table.spans[k]) continue;
                const auto [from, to] = *table.spans[k];
                const BlockCode* named = blockAt(table.entries[k]);
                // A table of another file that names a block shares it: that block is not this file's alone.
                if (table.file == 0 && named && code.address[named->frame.header] == from && to <= spanOf(*named).second) {
                    continue;
                }
                // Spans are clamped to the image, so a place past its end counts at the end.
                ++foreign[static_cast<size_t>(std::clamp<int64_t>(from, 0, size))];
                --foreign[static_cast<size_t>(std::clamp<int64_t>(to, 0, size))];
            }
        }
        std::vector<int64_t> covered(static_cast<size_t>(size) + 1, 0);  // bytes before each place read by such records
        int64_t depth = 0;
        for (int64_t b = 0; b < size; ++b) {
            depth += foreign[static_cast<size_t>(b)];
            covered[static_cast<size_t>(b) + 1] = covered[static_cast<size_t>(b)] + (depth > 0 ? 1 : 0);
        }
        for (BlockCode& block : blocks_) {
            const auto [from, to] = spanOf(block);
            const bool read = covered[static_cast<size_t>(std::clamp<int64_t>(to, 0, size))] !=
                              covered[static_cast<size_t>(std::clamp<int64_t>(from, 0, size))];
            // A block's text is its own only when its layout is regular and no foreign record
            // reads any of its bytes.
            block.frame.own = block.regular && !read;
        }
    }

    // Where the text and the game disagree, for the frames of the chosen table.
    void warn() {
        // Each block the chosen table names is warned about once, however many entries name it.
        const TableCode& table = chosenTable();
        const Code& code = files_[0];
        std::vector<const BlockCode*> seen;
        for (size_t k = 0; k < table.entries.size(); ++k) {
            const BlockCode* block = blockAt(table.entries[k]);
            if (!block || std::find(seen.begin(), seen.end(), block) != seen.end()) continue;
            seen.push_back(block);
            const AsmSource::Frame& frame = block->frame;
            if (frame.form == AsmForm::Macro) {
                if (!block->strayPieces.empty()) {
                    const size_t line = block->strayPieces.front();
                    const size_t n = block->strayPieces.size();
                    warnings_.push_back(lineProblem(line, std::string(n == 1 ? "this piece follows " : "these pieces follow ") +
                                                              quoted(block->endLabel) + "; the game does not read " +
                                                              (n == 1 ? "it" : "them")));
                }
                continue;
            }
            // For raw blocks the record's length is set against the rows; an exact match, or no
            // record at all, gives no warning.
            const int64_t length = frame.record.size();
            // Units come from the record's length: a 14-byte record with a 2-byte count and 6-byte
            // units reads 2.
            const int64_t units = (length - countSize()) / unitSize();
            const int64_t rows = blockBytes(*block) - countSize();
            if (length == blockBytes(*block) || length == 0) continue;
            const std::string reads = "the game reads " + std::to_string(units) + " " + unitName(units) + " here";
            if (length > blockBytes(*block)) {
                const int64_t held = std::max<int64_t>(0, rows) / unitSize();
                warnings_.push_back(lineProblem(frame.header, reads + ", but the rows below hold " + std::to_string(held) +
                                                                  "; it reads on into the bytes that follow"));
            } else if (rows % unitSize() == 0) {
                warnings_.push_back(lineProblem(frame.header, reads + ", but the rows below hold " +
                                                                  std::to_string(rows / unitSize())));
            } else {
                // The bytes from the record's end to the block's end: a 14-byte record at 0x10 in
                // rows ending at 0x1F leaves 1.
                const int64_t more = code.address[block->endLine] - (code.address[frame.header] + length);
                warnings_.push_back(lineProblem(frame.header, reads + ", but " + std::to_string(more) + " more " +
                                                                  (more == 1 ? "byte follows" : "bytes follow") +
                                                                  " before the next label"));
            }
        }
        if (notes_) notes_->warnings = warnings_;
    }

    AsmLoad finish(std::vector<std::vector<uint8_t>> records) {
        // Only labels of the file read that stand for places are reported, not constants; source_
        // is moved out last, leaving the reader spent.
        const TableCode& table = chosenTable();
        AsmLoad load;
        const AsmSource::Table& text = source_.tables_[chosen_];
        load.form = text.form;
        load.tableLabel = text.label;
        for (const auto& t : source_.tables_) load.tableLabels.push_back(t.label);
        load.frameLabels = text.entries;
        load.records = std::move(records);
        load.warnings = warnings_;
        load.bytes = image_;
        load.tableOffset = table.address;
        for (const std::string& label : source_.labels_) {
            const auto symbol = symbols_.find(label);
            if (symbol != symbols_.end() && symbol->second.state == Symbol::State::Place) {
                load.labelPlaces.emplace_back(label, symbol->second.value);
            }
        }
        load.source = std::move(source_);
        return load;
    }

    // --- style ------------------------------------------------------------------------------

    std::string afterLabel(size_t i) const {
        // The text between label and mnemonic, colon included: "Map:\tmappingsTable" gives ":\t".
        const AsmLineParts& p = part(i);
        const size_t labelEnd = offsetIn(text(i), p.label) + p.label.size();
        return std::string(text(i).substr(labelEnd, p.mnemonicBegin - labelEnd));
    }
    // The blanks between a statement's mnemonic and its operands.
    std::string operandGap(size_t i) const {
        const AsmLineParts& p = part(i);
        if (p.operands.empty()) return {};
        const size_t start = offsetIn(text(i), p.operands);
        return std::string(text(i).substr(p.mnemonicEnd, start - p.mnemonicEnd));
    }

    void learnLabelAlone(size_t i) {
        if (learnedLabelAlone_) return;
        learnedLabelAlone_ = true;
        const AsmLineParts& p = part(i);
        // The text after the label up to the comment, trailing blanks dropped: "Frame_0:   ; x"
        // gives ":".
        const size_t labelEnd = offsetIn(text(i), p.label) + p.label.size();
        const size_t codeEnd = p.comment.empty() ? text(i).size() : offsetIn(text(i), p.comment);
        std::string after(text(i).substr(labelEnd, codeEnd - labelEnd));
        while (!after.empty() && (after.back() == ' ' || after.back() == '\t')) after.pop_back();
        source_.style_.labelAfter = after;
    }

    void learnPiece(size_t i) {
        const AsmLineParts& p = part(i);
        if (learnedPiece_ || !p.label.empty()) return;  // a labelled piece line shows no indent
        learnedPiece_ = true;
        source_.style_.pieceIndent = std::string(text(i).substr(0, p.mnemonicBegin));
        source_.style_.pieceSep = operandGap(i);
        // The blanks after the first comma, when there is one.
        const size_t comma = p.operands.find(',');
        // Operands "1, 2" teach the separator ", ".
        if (comma != std::string_view::npos) source_.style_.argSep = "," + leadingBlanks(p.operands.substr(comma + 1));
    }

    void learnEnd(size_t i) {
        if (learnedEnd_) return;
        learnedEnd_ = true;
        const AsmLineParts& p = part(i);
        // As with a lone label, the text runs from the label to the comment or the line's end, so
        // a statement on the _End line becomes part of it.
        const size_t labelEnd = offsetIn(text(i), p.label) + p.label.size();
        const size_t codeEnd = p.comment.empty() ? text(i).size() : offsetIn(text(i), p.comment);
        std::string after(text(i).substr(labelEnd, codeEnd - labelEnd));
        while (!after.empty() && (after.back() == ' ' || after.back() == '\t')) after.pop_back();
        source_.style_.endAfterLabel = after;
    }

    // Learns the entry style from the file's first raw table; tells whether this entry
    // carries an index comment ("; 0"), which means every entry of its table does.
    bool learnRawEntry(size_t i) {
        const AsmLineParts& p = part(i);
        AsmSource::Style& style = source_.style_;
        std::string_view comment = p.comment;
        // The mark needs a comment made of ';', blanks only, then '0' at its end, on a row of one
        // entry: "; 0" gives the mark "; ", and the gap is whatever lies between the operands and
        // the ';'.
        const bool mark = comment.size() >= 2 && comment.back() == '0' &&
                          comment.substr(1, comment.size() - 2).find_first_not_of(" \t") == std::string_view::npos &&
                          splitAsmOperands(p.operands).size() == 1;
        if (mark && !learnedIndexComment_) {
            learnedIndexComment_ = true;
            comment.remove_suffix(1);
            style.indexCommentMark = std::string(comment);
            style.indexCommentGap =
                std::string(text(i).substr(p.operandsEnd, offsetIn(text(i), p.comment) - p.operandsEnd));
        }
        if (learnedRawEntry_) return mark;
        learnedRawEntry_ = true;
        // A labelled first row shows no indent, so two tabs are taken.
        style.rawEntryIndent = p.label.empty() ? std::string(text(i).substr(0, p.mnemonicBegin)) : "\t\t";
        style.rawEntryMnemonic = std::string(p.mnemonic);
        style.rawEntrySep = operandGap(i);
        return mark;
    }

    void learnRawFrame(const AsmSource::Frame& frame) {
        AsmSource::Style& style = source_.style_;
        const AsmLineParts& head = part(frame.header);
        // The header style comes from the first labelled raw header of the file read.
        if (!learnedRawHeader_ && !head.label.empty()) {
            learnedRawHeader_ = true;
            style.rawHeaderAfterLabel = afterLabel(frame.header);
            style.rawHeaderSep = operandGap(frame.header);
        }
        // Row styles are learned only from frames laid out one row a unit, from the first plain
        // row of bytes and the first of words.
        if (!frame.rowPerUnit) return;
        for (size_t line : frame.rows) {
            const bool words = sameWord(part(line).mnemonic, "dc.w");
            bool& learned = words ? learnedWordRow_ : learnedByteRow_;
            if (!learned) learned = learnRow(line, words ? style.wordRows : style.byteRows, words);
        }
    }

    // Indent, separators and alignment of a data row of plain numbers such as
    // "\t\tdc.b  $EC,  $D,   0" (separator " ", values right-aligned in 4 characters).
    // Rows with expressions teach nothing.
    bool learnRow(size_t i, AsmSource::RowStyle& row, bool words) {
        const AsmLineParts& p = part(i);
        const auto values = splitAsmOperands(p.operands);
        const bool plain = std::all_of(values.begin(), values.end(), [](std::string_view v) {
            return !v.empty() && v.find_first_not_of("-$%0123456789ABCDEFabcdef") == std::string_view::npos;
        });
        if (!plain) return false;
        // The fields keep each value together with the blanks before it.
        const std::string_view all = text(i).substr(p.mnemonicEnd, p.operandsEnd - p.mnemonicEnd);
        std::vector<std::string_view> fields;
        size_t start = 0;
        for (size_t k = 0; k <= all.size(); ++k) {
            if (k == all.size() || all[k] == ',') {
                fields.push_back(all.substr(start, k - start));
                start = k + 1;
            }
        }
        // A labelled row shows no indent, so the indent learned so far stays.
        row.indent = p.label.empty() ? std::string(text(i).substr(0, p.mnemonicBegin)) : row.indent;
        const std::string lead = leadingBlanks(fields[0]);
        row.sep = lead;
        row.width = 0;
        if (fields.size() >= 2) {
            // Aligned: every value after the first takes the same width, some padded with
            // more than one blank, and the first value's padding fits behind the separator.
            const size_t width = fields[1].size();
            const bool same = std::all_of(fields.begin() + 1, fields.end(),
                                          [&](std::string_view f) { return f.size() == width; });
            const bool padded = std::any_of(fields.begin() + 1, fields.end(),
                                            [](std::string_view f) { return f.size() >= 2 && f[0] == ' ' && f[1] == ' '; });
            // For "  $EC,  $D,   0": lead is "  ", width 4 and first 3; since 2 > 4 - 3, the width
            // is 4 and the separator " ".
            const size_t first = fields[0].size() - lead.size();
            if (same && padded && first <= width && lead.size() > width - first) {
                row.width = width;
                row.sep = lead.substr(0, lead.size() - (width - first));
            } else {
                // Unaligned rows keep the comma and the blanks after it as their separator
                // instead.
                row.valueSep = "," + leadingBlanks(fields[1]);
            }
        }
        // Four-digit hexadecimal words ("$0FDF") when every value is written so.
        if (words) {
            const bool fourDigits = std::all_of(values.begin(), values.end(), [](std::string_view v) {
                return v.size() == 5 && v[0] == '$';
            });
            row.hexDigits = fourDigits ? 4 : 0;
        }
        return true;
    }

    // Blank lines after each block belong to it: dropping a block drops them too.
    void finishSpans() {
        const auto& parts = files_[0].parts;
        // A line is blank when it has no label, statement or comment.
        auto blankAt = [&](size_t line) { return parts[line].empty() && parts[line].comment.empty(); };
        for (AsmSource::Frame& frame : source_.frames_) {
            if (!frame.block) continue;
            frame.spanEnd = frame.tail;
            while (frame.spanEnd < parts.size() && blankAt(frame.spanEnd)) ++frame.spanEnd;
        }
        AsmSource::Style& style = source_.style_;
        bool macroFrame = false, rawFrame = false, macroTable = false, rawTable = false;
        for (const AsmSource::Frame& frame : source_.frames_) {
            if (!frame.block) continue;
            bool& seen = frame.form == AsmForm::Macro ? macroFrame : rawFrame;
            // Blank counts come from the first frame of each form whose blanks do not run to the
            // end of the file, and from the first table of each form.
            if (seen || frame.spanEnd == parts.size()) continue;
            seen = true;
            (frame.form == AsmForm::Macro ? style.macroBlankAfterFrame : style.rawBlankAfterFrame) =
                frame.spanEnd - frame.tail;
        }
        for (const AsmSource::Table& table : source_.tables_) {
            bool& seen = table.form == AsmForm::Macro ? macroTable : rawTable;
            if (seen) continue;
            seen = true;
            size_t end = table.last;
            while (end < parts.size() && blankAt(end)) ++end;
            (table.form == AsmForm::Macro ? style.macroBlankAfterTable : style.rawBlankAfterTable) = end - table.last;
        }
    }
};

// Each table's main label is reported apart from its other labels, which become aliases.
std::vector<AsmTableView> AsmSource::tables() const {
    std::vector<AsmTableView> views;
    for (const Table& table : tables_) {
        AsmTableView view;
        view.label = table.label;
        for (const std::string& label : table.labels) {
            if (label != table.label) view.aliases.push_back(label);
        }
        view.frameLabels = table.entries;
        views.push_back(std::move(view));
    }
    return views;
}

Result<AsmLoad> parseAsm(std::string_view text, AsmKind kind, int version, std::string_view tableLabel) {
    // The short form reads no other files and keeps no notes.
    return parseAsm(text, kind, version, tableLabel, {}, nullptr);
}

Result<AsmLoad> parseAsm(std::string_view text, AsmKind kind, int version, std::string_view tableLabel,
                         std::span<const AsmOtherSource> others, AsmReadNotes* notes) {
    // Versions outside 1 to 3 are refused before any reading.
    if (version < 1 || version > 3) return fail("the version must be 1, 2 or 3");
    AsmReader reader(text, kind, version, others, notes);
    return reader.read(tableLabel);
}
