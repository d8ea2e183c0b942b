// Reading a mappings source: lines, then tables and frame blocks with their records, then
// the style facts a writer needs to add lines that look like the file's own.

#include <algorithm>

#include "common/bytes.h"
#include "formats/asm_expression.h"
#include "formats/asm_line.h"
#include "formats/asm_source.h"

namespace {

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

std::string leadingBlanks(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
    return std::string(text.substr(0, n));
}

size_t offsetIn(std::string_view line, std::string_view part) {
    return static_cast<size_t>(part.data() - line.data());
}

}  // namespace

class AsmReader {
public:
    AsmReader(std::string_view text, AsmKind kind, int version) {
        source_.kind_ = kind;
        source_.version_ = version;
        splitLines(text);
    }

    Result<AsmLoad> read(std::string_view tableLabel) {
        if (auto scanned = scanAll(); !scanned.empty()) return fail(scanned);
        for (size_t i = 0; i < parts_.size(); ++i) {
            if (auto problem = readLine(i); !problem.empty()) return fail(problem);
        }
        if (state_ == State::MacroFrame) {
            return fail(lineProblem(frame_.header, quoted(headerMacro()) + " without " + quoted(endLabel_)));
        }
        if (auto problem = closeOpen(); !problem.empty()) return fail(problem);
        finishSpans();
        return choose(tableLabel);
    }

private:
    enum class State { Outside, MacroTable, MacroFrame, RawChunk };
    struct Label {
        std::string name;
        size_t line = 0;
    };
    // A raw chunk: labels, then dc.b / dc.w rows up to the next label or statement.
    struct RawRow {
        size_t line = 0;
        std::vector<uint8_t> bytes;
        std::vector<std::string> differenceLabels;  // "Frame-Table" entries: Frame
        std::vector<std::string> differenceBases;   // and Table
        bool words = false;
    };

    AsmSource source_;
    std::vector<AsmLineParts> parts_;
    State state_ = State::Outside;
    std::vector<Label> pending_;
    AsmSource::Table table_;
    AsmSource::Frame frame_;
    std::string endLabel_;
    std::vector<Label> chunkLabels_;
    std::vector<RawRow> chunk_;
    bool learnedMacroTable_ = false, learnedMacroEntry_ = false, learnedMacroHeader_ = false;
    bool learnedPiece_ = false, learnedEnd_ = false, learnedRawEntry_ = false, learnedRawHeader_ = false;
    bool learnedByteRow_ = false, learnedWordRow_ = false, learnedLabelAlone_ = false;
    bool learnedIndexComment_ = false;

    void splitLines(std::string_view text) {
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

    // Lines are scanned once the line vector is complete, so the views stay valid.
    std::string scanAll() {
        parts_.reserve(source_.lines_.size());
        for (size_t i = 0; i < source_.lines_.size(); ++i) {
            auto parts = scanAsmLine(source_.lines_[i].text);
            if (!parts) return lineProblem(i, parts.reason());
            parts_.push_back(*parts);
        }
        return {};
    }

    std::string lineProblem(size_t line, std::string_view reason) const {
        return "line " + std::to_string(line + 1) + ": " + quoted(source_.lines_[line].text) + ": " +
               std::string(reason);
    }

    std::string_view text(size_t line) const { return source_.lines_[line].text; }
    bool mappings() const { return source_.kind_ == AsmKind::Mappings; }
    std::string headerMacro() const { return mappings() ? "spriteHeader" : "dplcHeader"; }

    std::string defineLabel(std::string_view name, size_t line) {
        if (!source_.labels_.emplace(name).second) return lineProblem(line, "label " + quoted(name) + " is defined twice");
        return {};
    }

    // Statements no mappings source needs, with the reason they are refused.
    std::string refused(size_t line, std::string_view mnemonic) const {
        if (isOneOf(mnemonic, {"include", "binclude", "incbin"})) {
            return lineProblem(line, quoted(mnemonic) + " is not supported: the table must be in this file");
        }
        if (isOneOf(mnemonic, {"if", "ifdef", "ifndef", "ifeq", "ifne", "else", "elseif", "endif", "endc"})) {
            return lineProblem(line, "conditional assembly (" + quoted(mnemonic) + ") is not supported");
        }
        if (isOneOf(mnemonic, {"spriteHeader", "spritePiece", "spritePiece2P", "dplcHeader", "dplcEntry"})) {
            return lineProblem(line, quoted(mnemonic) + (mappings() ? " does not belong in sprite mappings"
                                                                    : " does not belong in a DPLC file"));
        }
        return lineProblem(line, quoted(mnemonic) + " is not a known macro or directive");
    }

    bool isPieceMacro(std::string_view m) const {
        return mappings() ? isOneOf(m, {"spritePiece", "spritePiece2P"}) : sameWord(m, "dplcEntry");
    }
    bool isHeaderMacro(std::string_view m) const { return sameWord(m, headerMacro()); }
    static bool isData(std::string_view m) { return isOneOf(m, {"dc.b", "dc.w"}); }

    std::string readLine(size_t i) {
        const AsmLineParts& p = parts_[i];
        if (state_ == State::MacroFrame) return readFrameLine(i);
        if (p.empty()) return {};  // blank or comment: belongs to whatever surrounds it
        if (!p.label.empty()) {
            if (auto problem = closeOpen(); !problem.empty()) return problem;
            if (auto problem = defineLabel(p.label, i); !problem.empty()) return problem;
            pending_.push_back({std::string(p.label), i});
            if (p.mnemonic.empty()) {
                learnLabelAlone(i);
                return {};
            }
            return startLabelled(i);
        }
        const std::string_view m = p.mnemonic;
        if (sameWord(m, "mappingsTableEntry.w")) {
            if (state_ != State::MacroTable) return lineProblem(i, "mappingsTableEntry outside a mappingsTable");
            return addMacroEntry(i);
        }
        if (isData(m)) {
            if (state_ == State::RawChunk) return addRawRow(i);
            if (pending_.empty()) return lineProblem(i, "data without a label");
            if (auto problem = closeOpen(); !problem.empty()) return problem;
            startChunk();
            return addRawRow(i);
        }
        if (sameWord(m, "even")) {
            if (auto problem = closeOpen(); !problem.empty()) return problem;
            pending_.clear();  // labels of nothing we read; the lines stay as they are
            return {};
        }
        if (isHeaderMacro(m) || sameWord(m, "mappingsTable")) {
            return lineProblem(i, quoted(m) + " needs a label on its line");
        }
        if (isPieceMacro(m)) return lineProblem(i, quoted(m) + " outside a frame");
        return refused(i, m);
    }

    std::string startLabelled(size_t i) {
        const AsmLineParts& p = parts_[i];
        const std::string_view m = p.mnemonic;
        if (sameWord(m, "mappingsTable")) {
            if (!p.operands.empty()) return lineProblem(i, "mappingsTable takes no arguments");
            table_ = {};
            for (const Label& label : pending_) table_.labels.push_back(label.name);
            table_.label = std::string(p.label);
            table_.form = AsmForm::Macro;
            table_.first = pending_.front().line;
            table_.bodyStart = i + 1;
            table_.last = i + 1;
            pending_.clear();
            state_ = State::MacroTable;
            if (!learnedMacroTable_) {
                learnedMacroTable_ = true;
                source_.style_.tableAfterLabel = afterLabel(i);
                source_.style_.tableMnemonic = std::string(m);
            }
            return {};
        }
        if (isHeaderMacro(m)) {
            if (!p.operands.empty()) return lineProblem(i, quoted(m) + " takes no arguments");
            frame_ = {};
            for (const Label& label : pending_) frame_.labels.push_back(label.name);
            frame_.form = AsmForm::Macro;
            frame_.first = pending_.front().line;
            frame_.header = i;
            pending_.clear();
            endLabel_ = std::string(p.label) + "_End";
            state_ = State::MacroFrame;
            if (!learnedMacroHeader_) {
                learnedMacroHeader_ = true;
                source_.style_.headerAfterLabel = afterLabel(i);
            }
            return {};
        }
        if (isData(m)) {
            startChunk();
            return addRawRow(i);
        }
        if (sameWord(m, "even")) {
            pending_.clear();
            return {};
        }
        if (sameWord(m, "mappingsTableEntry.w")) return lineProblem(i, "mappingsTableEntry outside a mappingsTable");
        if (isPieceMacro(m)) return lineProblem(i, quoted(m) + " outside a frame");
        return refused(i, m);
    }

    std::string afterLabel(size_t i) const {
        const AsmLineParts& p = parts_[i];
        const size_t labelEnd = offsetIn(text(i), p.label) + p.label.size();
        return std::string(text(i).substr(labelEnd, p.mnemonicBegin - labelEnd));
    }
    // The blanks between a statement's mnemonic and its operands.
    std::string operandGap(size_t i) const {
        const AsmLineParts& p = parts_[i];
        if (p.operands.empty()) return {};
        const size_t start = offsetIn(text(i), p.operands);
        return std::string(text(i).substr(p.mnemonicEnd, start - p.mnemonicEnd));
    }

    void learnLabelAlone(size_t i) {
        if (learnedLabelAlone_) return;
        learnedLabelAlone_ = true;
        const AsmLineParts& p = parts_[i];
        const size_t labelEnd = offsetIn(text(i), p.label) + p.label.size();
        const size_t codeEnd = p.comment.empty() ? text(i).size() : offsetIn(text(i), p.comment);
        std::string after(text(i).substr(labelEnd, codeEnd - labelEnd));
        while (!after.empty() && (after.back() == ' ' || after.back() == '\t')) after.pop_back();
        source_.style_.labelAfter = after;
    }

    std::string addMacroEntry(size_t i) {
        const AsmLineParts& p = parts_[i];
        if (!isAsmLabel(p.operands)) return lineProblem(i, "a table entry names one label, not " + quoted(p.operands));
        table_.entries.emplace_back(p.operands);
        table_.entryLines.push_back(i);
        table_.last = i + 1;
        if (!learnedMacroEntry_) {
            learnedMacroEntry_ = true;
            source_.style_.entryIndent = std::string(text(i).substr(0, p.mnemonicBegin));
            source_.style_.entryMnemonic = std::string(p.mnemonic);
            source_.style_.entrySep = operandGap(i);
        }
        return {};
    }

    std::string readFrameLine(size_t i) {
        const AsmLineParts& p = parts_[i];
        if (p.empty()) return {};
        if (!p.label.empty()) {
            if (p.label != endLabel_ || !p.mnemonic.empty()) {
                return lineProblem(i, "expected " + quoted(endLabel_) + " to end the frame");
            }
            if (auto problem = defineLabel(p.label, i); !problem.empty()) return problem;
            return closeMacroFrame(i);
        }
        if (!isPieceMacro(p.mnemonic)) {
            if (isData(p.mnemonic) || isOneOf(p.mnemonic, {"even", "mappingsTable", "mappingsTableEntry.w"}) ||
                isHeaderMacro(p.mnemonic)) {
                return lineProblem(i, quoted(p.mnemonic) + " inside a frame, before " + quoted(endLabel_));
            }
            return refused(i, p.mnemonic);
        }
        const auto args = splitAsmOperands(p.operands);
        auto bytes = mappings() ? spritePieceBytes(args, sameWord(p.mnemonic, "spritePiece2P"), source_.version_)
                                : dplcEntryBytes(args, source_.version_);
        if (!bytes) return lineProblem(i, bytes.reason());
        frame_.record.insert(frame_.record.end(), bytes->begin(), bytes->end());
        frame_.rows.push_back(i);
        if (!learnedPiece_) {
            learnedPiece_ = true;
            source_.style_.pieceIndent = std::string(text(i).substr(0, p.mnemonicBegin));
            source_.style_.pieceSep = operandGap(i);
            // The blanks after the first comma, when there is one.
            const size_t comma = p.operands.find(',');
            if (comma != std::string_view::npos) {
                source_.style_.argSep = "," + leadingBlanks(p.operands.substr(comma + 1));
            }
        }
        return {};
    }

    std::string closeMacroFrame(size_t endLine) {
        const int64_t units = static_cast<int64_t>(frame_.rows.size());
        const auto count = asmCountOfUnits(source_.kind_, source_.version_, units);
        if (!count) return lineProblem(frame_.header, "too many pieces for the count field");
        std::vector<uint8_t> record;
        if (asmCountSize(source_.version_) == 1) {
            putByte(record, *count);
        } else {
            putBE16(record, *count);
        }
        record.insert(record.end(), frame_.record.begin(), frame_.record.end());
        frame_.record = std::move(record);
        frame_.last = endLine + 1;
        if (!learnedEnd_) {
            learnedEnd_ = true;
            const AsmLineParts& p = parts_[endLine];
            const size_t labelEnd = offsetIn(text(endLine), p.label) + p.label.size();
            const size_t codeEnd = p.comment.empty() ? text(endLine).size() : offsetIn(text(endLine), p.comment);
            std::string after(text(endLine).substr(labelEnd, codeEnd - labelEnd));
            while (!after.empty() && (after.back() == ' ' || after.back() == '\t')) after.pop_back();
            source_.style_.endAfterLabel = after;
        }
        addFrame(std::move(frame_));
        frame_ = {};
        state_ = State::Outside;
        return {};
    }

    void addFrame(AsmSource::Frame frame) {
        const size_t index = source_.frames_.size();
        for (const std::string& label : frame.labels) source_.frameByLabel_.emplace(label, index);
        source_.frames_.push_back(std::move(frame));
    }

    void startChunk() {
        chunkLabels_ = std::move(pending_);
        pending_.clear();
        chunk_.clear();
        state_ = State::RawChunk;
    }

    std::string addRawRow(size_t i) {
        const AsmLineParts& p = parts_[i];
        RawRow row;
        row.line = i;
        row.words = sameWord(p.mnemonic, "dc.w");
        const auto values = splitAsmOperands(p.operands);
        if (values.empty()) return lineProblem(i, quoted(p.mnemonic) + " without a value");
        for (std::string_view value : values) {
            if (value.empty()) return lineProblem(i, "a value is missing");
            if (const auto difference = labelDifference(value)) {
                if (!row.words) return lineProblem(i, "table entries are words (dc.w)");
                row.differenceLabels.emplace_back(difference->label);
                row.differenceBases.emplace_back(difference->base);
                continue;
            }
            auto number = evaluateAsmExpression(value);
            if (!number) return lineProblem(i, number.reason());
            const int64_t low = row.words ? -0x8000 : -0x80;
            const int64_t high = row.words ? 0xFFFF : 0xFF;
            if (*number < low || *number > high) {
                return lineProblem(i, quoted(value) + (row.words ? " does not fit a word" : " does not fit a byte"));
            }
            if (row.words) {
                putBE16(row.bytes, static_cast<uint32_t>(*number));
            } else {
                putByte(row.bytes, static_cast<uint32_t>(*number));
            }
        }
        if (!row.bytes.empty() && !row.differenceLabels.empty()) {
            return lineProblem(i, "table entries and numbers on one line");
        }
        chunk_.push_back(std::move(row));
        return {};
    }

    std::string closeOpen() {
        const State state = state_;
        state_ = State::Outside;
        if (state == State::MacroTable) {
            source_.tables_.push_back(std::move(table_));
            table_ = {};
        }
        if (state == State::RawChunk) return closeChunk();
        return {};
    }

    std::string closeChunk() {
        const RawRow& head = chunk_.front();
        if (!head.differenceLabels.empty()) return closeRawTable();
        // A frame: every row numbers, together exactly one record.
        AsmSource::Frame frame;
        for (const Label& label : chunkLabels_) frame.labels.push_back(label.name);
        frame.form = AsmForm::Raw;
        frame.first = chunkLabels_.front().line;
        frame.header = head.line;
        frame.last = chunk_.back().line + 1;
        for (const RawRow& row : chunk_) {
            if (!row.differenceLabels.empty()) {
                return lineProblem(row.line, "a table entry (\"Frame-Table\") inside a frame");
            }
            frame.record.insert(frame.record.end(), row.bytes.begin(), row.bytes.end());
        }
        const int countSize = asmCountSize(source_.version_);
        const int unitSize = asmUnitSize(source_.kind_, source_.version_);
        if (!fits(frame.record, 0, countSize)) return lineProblem(head.line, "the frame has no count");
        const uint32_t count = countSize == 1 ? byteAt(frame.record, 0) : readBE16(frame.record, 0);
        const int64_t units = asmUnitsOfCount(source_.kind_, source_.version_, count);
        const int64_t needed = countSize + units * unitSize;
        if (static_cast<int64_t>(frame.record.size()) != needed) {
            return lineProblem(head.line, "the count of " + std::to_string(count) + " calls for " +
                                              std::to_string(needed) + " bytes in the frame; its rows hold " +
                                              std::to_string(frame.record.size()));
        }
        const bool rowPerUnit =
            static_cast<int>(head.bytes.size()) == countSize &&
            std::all_of(chunk_.begin() + 1, chunk_.end(),
                        [&](const RawRow& row) { return static_cast<int>(row.bytes.size()) == unitSize; });
        frame.rowPerUnit = rowPerUnit;
        if (rowPerUnit) {
            for (size_t k = 1; k < chunk_.size(); ++k) frame.rows.push_back(chunk_[k].line);
        }
        learnRawFrame(frame);
        addFrame(std::move(frame));
        return {};
    }

    std::string closeRawTable() {
        AsmSource::Table table;
        for (const Label& label : chunkLabels_) table.labels.push_back(label.name);
        table.form = AsmForm::Raw;
        table.first = chunkLabels_.front().line;
        table.bodyStart = chunk_.front().line;
        table.last = chunk_.back().line + 1;
        table.label = chunk_.front().differenceBases.front();
        for (const RawRow& row : chunk_) {
            if (row.differenceLabels.empty()) return lineProblem(row.line, "numbers inside a table");
            for (size_t k = 0; k < row.differenceLabels.size(); ++k) {
                const std::string& base = row.differenceBases[k];
                if (std::find(table.labels.begin(), table.labels.end(), base) == table.labels.end()) {
                    return lineProblem(row.line, "entries must be relative to the table's own label, not " +
                                                     quoted(base));
                }
                table.entries.push_back(row.differenceLabels[k]);
                table.entryLines.push_back(row.line);
            }
        }
        table.indexComments = learnRawEntry(chunk_.front().line);
        source_.tables_.push_back(std::move(table));
        return {};
    }

    // Learns the entry style from the file's first raw table; tells whether this entry
    // carries an index comment ("; 0"), which means every entry of its table does.
    bool learnRawEntry(size_t i) {
        const AsmLineParts& p = parts_[i];
        AsmSource::Style& style = source_.style_;
        std::string_view comment = p.comment;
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
        style.rawEntryIndent = p.label.empty() ? std::string(text(i).substr(0, p.mnemonicBegin)) : "\t\t";
        style.rawEntryMnemonic = std::string(p.mnemonic);
        style.rawEntrySep = operandGap(i);
        return mark;
    }

    void learnRawFrame(const AsmSource::Frame& frame) {
        AsmSource::Style& style = source_.style_;
        const AsmLineParts& head = parts_[frame.header];
        if (!learnedRawHeader_ && !head.label.empty()) {
            learnedRawHeader_ = true;
            style.rawHeaderAfterLabel = afterLabel(frame.header);
            style.rawHeaderSep = operandGap(frame.header);
        }
        for (size_t line : frame.rows) {
            const bool words = sameWord(parts_[line].mnemonic, "dc.w");
            bool& learned = words ? learnedWordRow_ : learnedByteRow_;
            if (!learned) learned = learnRow(line, words ? style.wordRows : style.byteRows, words);
        }
    }

    // Indent, separators and alignment of a data row of plain numbers such as
    // "\t\tdc.b  $EC,  $D,   0" (separator " ", values right-aligned in 4 characters).
    // Rows with expressions teach nothing.
    bool learnRow(size_t i, AsmSource::RowStyle& row, bool words) {
        const AsmLineParts& p = parts_[i];
        const auto values = splitAsmOperands(p.operands);
        const bool plain = std::all_of(values.begin(), values.end(), [](std::string_view v) {
            return !v.empty() && v.find_first_not_of("-$%0123456789ABCDEFabcdef") == std::string_view::npos;
        });
        if (!plain) return false;
        const std::string_view all = text(i).substr(p.mnemonicEnd, p.operandsEnd - p.mnemonicEnd);
        std::vector<std::string_view> fields;
        size_t start = 0;
        for (size_t k = 0; k <= all.size(); ++k) {
            if (k == all.size() || all[k] == ',') {
                fields.push_back(all.substr(start, k - start));
                start = k + 1;
            }
        }
        row.indent = std::string(text(i).substr(0, p.mnemonicBegin));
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
            const size_t first = fields[0].size() - lead.size();
            if (same && padded && first <= width && lead.size() > width - first) {
                row.width = width;
                row.sep = lead.substr(0, lead.size() - (width - first));
            } else {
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
        auto blankAt = [&](size_t line) { return parts_[line].empty() && parts_[line].comment.empty(); };
        for (AsmSource::Frame& frame : source_.frames_) {
            frame.spanEnd = frame.last;
            while (frame.spanEnd < parts_.size() && blankAt(frame.spanEnd)) ++frame.spanEnd;
        }
        AsmSource::Style& style = source_.style_;
        bool macroFrame = false, rawFrame = false, macroTable = false, rawTable = false;
        for (const AsmSource::Frame& frame : source_.frames_) {
            bool& seen = frame.form == AsmForm::Macro ? macroFrame : rawFrame;
            if (seen || frame.spanEnd == parts_.size()) continue;
            seen = true;
            (frame.form == AsmForm::Macro ? style.macroBlankAfterFrame : style.rawBlankAfterFrame) =
                frame.spanEnd - frame.last;
        }
        for (const AsmSource::Table& table : source_.tables_) {
            bool& seen = table.form == AsmForm::Macro ? macroTable : rawTable;
            if (seen) continue;
            seen = true;
            size_t end = table.last;
            while (end < parts_.size() && blankAt(end)) ++end;
            (table.form == AsmForm::Macro ? style.macroBlankAfterTable : style.rawBlankAfterTable) = end - table.last;
        }
    }

    Result<AsmLoad> choose(std::string_view tableLabel) {
        const auto& tables = source_.tables_;
        if (tables.empty()) return fail("the file holds no mappings table");
        auto chosen = tables.begin();
        if (!tableLabel.empty()) {
            chosen = std::find_if(tables.begin(), tables.end(), [&](const AsmSource::Table& t) {
                return std::find(t.labels.begin(), t.labels.end(), tableLabel) != t.labels.end();
            });
            if (chosen == tables.end()) {
                std::string names;
                for (const auto& t : tables) names += (names.empty() ? "" : ", ") + t.label;
                return fail("no table named " + quoted(tableLabel) + " (the file holds " + names + ")");
            }
        }
        AsmLoad load;
        load.form = chosen->form;
        load.tableLabel = chosen->label;
        for (const auto& t : tables) load.tableLabels.push_back(t.label);
        for (size_t k = 0; k < chosen->entries.size(); ++k) {
            const std::string& label = chosen->entries[k];
            const auto frame = source_.frameByLabel_.find(label);
            if (frame == source_.frameByLabel_.end()) {
                const bool defined = source_.labels_.count(label) != 0;
                return fail(lineProblem(chosen->entryLines[k], quoted(label) + (defined ? " does not label a frame"
                                                                                         : " is not defined in this file")));
            }
            load.frameLabels.push_back(label);
            load.records.push_back(source_.frames_[frame->second].record);
        }
        load.source = std::move(source_);
        return load;
    }
};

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
    if (version < 1 || version > 3) return fail("the version must be 1, 2 or 3");
    AsmReader reader(text, kind, version);
    return reader.read(tableLabel);
}
