// Writing a mappings source: decide which frames keep their blocks and labels, then copy the
// original lines, rewriting, dropping and adding only what changed.

#include <algorithm>
#include <map>
#include <optional>

#include "common/bytes.h"
#include "formats/asm_expression.h"
#include "formats/asm_line.h"
#include "formats/asm_source.h"

namespace {

bool blankText(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}
bool commentOrBlank(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos || text[first] == ';';
}

std::string rightAligned(const std::string& value, size_t width) {
    return value.size() >= width ? value : std::string(width - value.size(), ' ') + value;
}

// How new labels are made: prefix and a number, decimal or fixed-width hexadecimal.
struct LabelPattern {
    std::string prefix = ".frame";
    bool hex = false;
    size_t width = 0;
    int64_t next = 0;

    std::string make() const {
        if (!hex) return prefix + std::to_string(next);
        std::string digits = asmHex(static_cast<uint32_t>(next), static_cast<int>(width)).substr(1);
        return prefix + digits;
    }
    void advance() { next += hex ? 2 : 1; }
};

// Trailing digits of a label: decimal, or upper-case hexadecimal of at least four digits
// (the address-like names that disassemblers give).
size_t trailingRun(std::string_view label, bool hex) {
    size_t n = 0;
    while (n < label.size()) {
        const char c = label[label.size() - 1 - n];
        const bool digit = c >= '0' && c <= '9';
        if (!(digit || (hex && c >= 'A' && c <= 'F'))) break;
        ++n;
    }
    return n;
}

int64_t runValue(std::string_view digits, bool hex) {
    int64_t value = 0;
    for (char c : digits.substr(0, 12)) value = value * (hex ? 16 : 10) + (c <= '9' ? c - '0' : c - 'A' + 10);
    return value;
}

// The pattern most of the labels follow, with its next number above every one in use; local
// labels without one get .frameN, global ones their common prefix and "FrameN".
LabelPattern detectPattern(const std::vector<std::string>& labels, const std::string& tableLabel) {
    struct Group {
        LabelPattern pattern;
        size_t count = 0;
        int64_t highest = -1;
    };
    std::vector<Group> groups;
    auto note = [&](const std::string& prefix, bool hex, size_t width, int64_t value) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.pattern.prefix == prefix && g.pattern.hex == hex && g.pattern.width == width;
        });
        if (group == groups.end()) {
            groups.push_back({{prefix, hex, width, 0}, 0, -1});
            group = groups.end() - 1;
        }
        ++group->count;
        group->highest = std::max(group->highest, value);
    };
    for (const std::string& label : labels) {
        if (const size_t run = trailingRun(label, false); run > 0 && run < label.size()) {
            note(label.substr(0, label.size() - run), false, 0, runValue(label.substr(label.size() - run), false));
        }
        if (const size_t run = trailingRun(label, true); run >= 4 && run < label.size()) {
            note(label.substr(0, label.size() - run), true, run, runValue(label.substr(label.size() - run), true));
        }
    }
    const Group* best = nullptr;
    for (const Group& group : groups) {
        if (!best || group.count > best->count || (group.count == best->count && group.pattern.hex)) best = &group;
    }
    if (best && best->count * 2 > labels.size()) {
        LabelPattern pattern = best->pattern;
        pattern.next = pattern.hex ? (best->highest + 2) & ~int64_t{1} : best->highest + 1;
        return pattern;
    }
    LabelPattern pattern;
    const size_t local = static_cast<size_t>(
        std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return l[0] == '.'; }));
    if (labels.empty() || local * 2 > labels.size()) return pattern;
    std::string common = labels.front();
    for (const std::string& label : labels) {
        size_t n = 0;
        while (n < common.size() && n < label.size() && common[n] == label[n]) ++n;
        common.resize(n);
    }
    const size_t underscore = common.rfind('_');
    pattern.prefix = underscore == std::string::npos ? tableLabel + "_Frame" : common.substr(0, underscore + 1) + "Frame";
    return pattern;
}

// A table label made from a hint such as a file name: letters, digits and '_' kept.
std::string labelFromHint(std::string_view hint, AsmKind kind) {
    std::string label;
    for (char c : hint) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (keep) {
            label += c;
        } else if (!label.empty() && label.back() != '_') {
            label += '_';
        }
    }
    while (!label.empty() && label.back() == '_') label.pop_back();
    const std::string fallback = kind == AsmKind::Mappings ? "Map_Sprite" : "DPLC_Sprite";
    if (label.empty()) return fallback;
    if (label[0] >= '0' && label[0] <= '9') return (kind == AsmKind::Mappings ? "Map_" : "DPLC_") + label;
    return label;
}

}  // namespace

class AsmWriter {
public:
    // careful: every changed frame goes to a new block at the end of the file, nothing is
    // rewritten or dropped (for edits whose first text does not read back).
    AsmWriter(const AsmSource* source, std::string_view tableLabel, std::span<const AsmFrameOut> frames, AsmKind kind,
              int version, AsmForm form, std::string_view hint, bool careful)
        : source_(source), frames_(frames), kind_(kind), version_(version), form_(form), hint_(hint), careful_(careful) {
        if (version_ < 1 || version_ > 3) version_ = 3;
        if (!source_) return;
        for (size_t t = 0; t < source_->tables_.size(); ++t) {
            const auto& labels = source_->tables_[t].labels;
            const bool named = tableLabel.empty() ? t == 0
                                                  : std::find(labels.begin(), labels.end(), tableLabel) != labels.end();
            if (named) {
                table_ = &source_->tables_[t];
                tableIndex_ = t;
                break;
            }
        }
        if (!table_) hint_ = std::string(tableLabel);
        style_.eol = source_->style_.eol;
    }

    // What the macro form keeps of a record: shape bits above the low four are not expressible.
    static std::vector<uint8_t> macroExpressible(std::vector<uint8_t> record, AsmKind kind, int version) {
        if (kind == AsmKind::Dplc) return record;
        const size_t unit = static_cast<size_t>(asmUnitSize(kind, version));
        for (size_t at = static_cast<size_t>(asmCountSize(version)) + 1; at < record.size(); at += unit) record[at] &= 0x0F;
        return record;
    }

    // Whether an edited text reads back to the frames asked for, while every other table (of this
    // file and of the files given with it) reads as it did.
    static bool readsBack(const AsmSource& source, size_t tableIndex, const std::string& text, std::span<const AsmFrameOut> frames,
                   AsmKind kind, int version, AsmForm form) {
        std::vector<AsmOtherSource> others;
        if (source.others_) {
            for (const auto& other : *source.others_) others.push_back({other.name, other.text});
        }
        const auto back = parseAsm(text, kind, version, source.tables_[tableIndex].label, others);
        if (!back || back->records.size() != frames.size()) return false;
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t>& record = back->records[i];
            const bool same = record == frames[i].record ||
                              (form == AsmForm::Macro && record == macroExpressible(frames[i].record, kind, version));
            if (!same) return false;
        }
        const auto& before = source.tableRecords_;
        const auto& after = back->source.tableRecords_;
        if (before.size() != after.size()) return false;
        for (size_t t = 0; t < before.size(); ++t) {
            if (t == tableIndex) continue;
            if (before[t].size() != after[t].size()) return false;
            for (size_t k = 0; k < before[t].size(); ++k) {
                if (!before[t][k].empty() && before[t][k] != after[t][k]) return false;
            }
        }
        return true;
    }

    // Whether the write keeps the source's lines (an edit in its own kind, version and form).
    bool edit() const {
        return table_ && source_->kind_ == kind_ && source_->version_ == version_ && table_->form == form_;
    }
    size_t tableIndex() const { return tableIndex_; }
    const AsmWriteNotes& notes() const { return notes_; }

    std::string write() {
        const bool edit = this->edit();
        if (table_) {
            if (edit || table_->form == form_) style_ = source_->style_;
            for (const std::string& label : source_->labels_) used_.insert(label);
            for (const std::string& label : source_->otherLabels_) used_.insert(label);
            std::vector<std::string> unique;
            std::set<std::string_view> seen;
            for (const std::string& label : table_->entries) {
                // What an entry names with label arithmetic follows no pattern.
                if (isAsmLabel(label) && seen.insert(label).second) unique.push_back(label);
            }
            pattern_ = detectPattern(unique, table_->label);
            assignWithSource(!edit);
        } else {
            assignFresh();
        }
        if (edit) {
            writeEdited();
        } else {
            writeNew();
        }
        return joined();
    }

private:
    using Line = AsmSource::Line;
    using Frame = AsmSource::Frame;
    using RowStyle = AsmSource::RowStyle;

    // One frame block of the output.
    struct Block {
        int source = -1;       // the original frame it keeps or rewrites; -1 for a new block
        bool rewrite = false;  // the original block with a changed record
        std::vector<std::string> labels;
        std::vector<uint8_t> record;
        std::vector<size_t> entries;  // the table entries it stands for, ascending
    };

    const AsmSource* source_;
    const AsmSource::Table* table_ = nullptr;
    size_t tableIndex_ = 0;
    std::span<const AsmFrameOut> frames_;
    AsmKind kind_;
    int version_;
    AsmForm form_;
    std::string hint_;
    AsmSource::Style style_;
    std::vector<Line> out_;
    std::vector<Block> blocks_;
    std::vector<std::string> entryLabels_;
    std::vector<size_t> entryBlock_;
    std::set<std::string, std::less<>> used_;
    LabelPattern pattern_;
    bool careful_ = false;
    AsmWriteNotes notes_;

    // --- labels -------------------------------------------------------------------------

    std::string newLabel() {
        for (;; pattern_.advance()) {
            std::string label = pattern_.make();
            if (used_.count(label) == 0 && used_.count(label + "_End") == 0) {
                used_.insert(label);
                pattern_.advance();
                return label;
            }
        }
    }

    // A label the caller gave for a frame the source does not hold, when it can be used.
    bool claim(const std::string& label) {
        if (label.empty() || !isAsmLabel(label) || used_.count(label) != 0 || used_.count(label + "_End") != 0) {
            return false;
        }
        used_.insert(label);
        return true;
    }

    std::vector<bool> usedByOtherTables() const {
        std::vector<bool> used(source_->frames_.size(), false);
        for (size_t t = 0; t < source_->tables_.size(); ++t) {
            if (t == tableIndex_) continue;
            for (const std::string& label : source_->tables_[t].entries) {
                if (const auto it = source_->frameByLabel_.find(label); it != source_->frameByLabel_.end()) {
                    used[it->second] = true;
                }
            }
        }
        return used;
    }

    void assignWithSource(bool conversion) {
        const size_t n = frames_.size();
        entryLabels_.assign(n, {});
        std::vector<int> original(n, -1);
        for (size_t i = 0; i < n; ++i) {
            const auto it = source_->frameByLabel_.find(frames_[i].label);
            if (!frames_[i].label.empty() && it != source_->frameByLabel_.end()) original[i] = static_cast<int>(it->second);
        }
        const std::vector<bool> otherUse = usedByOtherTables();
        const bool comparable = source_->kind_ == kind_ && source_->version_ == version_;

        std::vector<int> order;
        std::vector<std::vector<size_t>> entriesOf(source_->frames_.size());
        for (size_t i = 0; i < n; ++i) {
            if (original[i] < 0) continue;
            auto& entries = entriesOf[static_cast<size_t>(original[i])];
            if (entries.empty()) order.push_back(original[i]);
            entries.push_back(i);
        }
        for (int f : order) {
            const Frame& frame = source_->frames_[static_cast<size_t>(f)];
            // Entries that name this frame, grouped by equal records.
            std::vector<std::vector<size_t>> groups;
            for (size_t i : entriesOf[static_cast<size_t>(f)]) {
                auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<size_t>& g) {
                    return frames_[g[0]].record == frames_[i].record;
                });
                if (group == groups.end()) {
                    groups.push_back({i});
                } else {
                    group->push_back(i);
                }
            }
            int keeper = -1;
            for (size_t g = 0; g < groups.size(); ++g) {
                if (comparable && frames_[groups[g][0]].record == frame.record) keeper = static_cast<int>(g);
            }
            // Unchanged frames keep the block; else the first changed group takes it over,
            // unless another table still needs it as it was or its text is not its own. What an
            // entry names that is no block is written anew in another file.
            const bool pseudo = !frame.block;
            int reuse = keeper >= 0 ? keeper : (conversion || !otherUse[static_cast<size_t>(f)]) ? 0 : -1;
            if (!conversion && (!frame.own || careful_)) reuse = keeper;
            if (conversion && pseudo) reuse = -1;
            for (size_t g = 0; g < groups.size(); ++g) {
                Block block;
                block.record = frames_[groups[g][0]].record;
                block.entries = groups[g];
                if (static_cast<int>(g) == reuse) {
                    block.source = f;
                    block.rewrite = static_cast<int>(g) != keeper;
                    for (const std::string& label : frame.labels) {
                        const bool named = std::any_of(groups[g].begin(), groups[g].end(),
                                                       [&](size_t i) { return frames_[i].label == label; });
                        if (named) block.labels.push_back(label);
                    }
                    for (size_t i : groups[g]) entryLabels_[i] = frames_[i].label;
                } else {
                    const std::string label = newLabel();
                    block.labels = {label};
                    for (size_t i : groups[g]) entryLabels_[i] = label;
                    // A changed frame that could not keep its text: the save says so.
                    if (!conversion && static_cast<int>(g) != keeper && (!frame.own || careful_)) {
                        for (size_t i : groups[g]) notes_.moved.push_back({i, frames_[i].label, label});
                    }
                }
                blocks_.push_back(std::move(block));
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (original[i] >= 0) continue;
            Block block;
            block.record = frames_[i].record;
            block.entries = {i};
            block.labels = {claim(frames_[i].label) ? frames_[i].label : newLabel()};
            entryLabels_[i] = block.labels[0];
            blocks_.push_back(std::move(block));
        }
        finishBlocks();
    }

    // A new file: .frameN labels; frames given one label and equal records share a block.
    void assignFresh() {
        const size_t n = frames_.size();
        entryLabels_.assign(n, {});
        for (size_t i = 0; i < n; ++i) {
            const auto shared = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) {
                const AsmFrameOut& first = frames_[b.entries.front()];
                return !first.label.empty() && first.label == frames_[i].label && first.record == frames_[i].record;
            });
            if (shared != blocks_.end()) {
                entryLabels_[i] = shared->labels[0];
                shared->entries.push_back(i);
                continue;
            }
            Block block;
            block.record = frames_[i].record;
            block.entries = {i};
            block.labels = {".frame" + std::to_string(i)};
            entryLabels_[i] = block.labels[0];
            blocks_.push_back(std::move(block));
        }
        finishBlocks();
    }

    void finishBlocks() {
        std::sort(blocks_.begin(), blocks_.end(),
                  [](const Block& a, const Block& b) { return a.entries.front() < b.entries.front(); });
        entryBlock_.assign(frames_.size(), 0);
        for (size_t b = 0; b < blocks_.size(); ++b) {
            for (size_t i : blocks_[b].entries) entryBlock_[i] = b;
        }
    }

    // --- records ------------------------------------------------------------------------

    // The whole pieces or entries of a record, as far as it holds them.
    std::vector<std::span<const uint8_t>> unitsOf(std::span<const uint8_t> record, AsmKind kind, int version) const {
        std::vector<std::span<const uint8_t>> units;
        const int countSize = asmCountSize(version);
        const int unitSize = asmUnitSize(kind, version);
        if (!fits(record, 0, countSize)) return units;
        const uint32_t count = countSize == 1 ? byteAt(record, 0) : readBE16(record, 0);
        const int64_t wanted = asmUnitsOfCount(kind, version, count);
        for (int64_t k = 0; k < wanted && fits(record, countSize + k * unitSize, unitSize); ++k) {
            units.push_back(record.subspan(static_cast<size_t>(countSize + k * unitSize), static_cast<size_t>(unitSize)));
        }
        return units;
    }
    std::vector<std::span<const uint8_t>> unitsOf(std::span<const uint8_t> record) const {
        return unitsOf(record, kind_, version_);
    }

    std::string countText(size_t units) const {
        return asmNumber(asmCountOfUnits(kind_, version_, static_cast<int64_t>(units)).value_or(0));
    }

    bool wordRows() const { return kind_ == AsmKind::Dplc && version_ != 1; }

    // --- lines --------------------------------------------------------------------------

    void emit(std::string text) { out_.push_back({std::move(text), style_.eol}); }
    void copy(size_t line) { out_.push_back(source_->lines_[line]); }
    void copy(size_t from, size_t to) {
        for (size_t line = from; line < to; ++line) copy(line);
    }
    void emitBlanks(size_t count) {
        for (size_t k = 0; k < count; ++k) emit("");
    }
    size_t blanksAfterFrame() const {
        return form_ == AsmForm::Macro ? style_.macroBlankAfterFrame : style_.rawBlankAfterFrame;
    }

    std::string macroCall(std::span<const uint8_t> unit, std::string* mnemonic) const {
        std::vector<int64_t> args;
        if (kind_ == AsmKind::Mappings) {
            AsmPieceCall call = spritePieceCall(unit, version_);
            *mnemonic = call.twoPlayer ? "spritePiece2P" : "spritePiece";
            args = std::move(call.args);
        } else {
            *mnemonic = "dplcEntry";
            args = dplcEntryArgs(unit, version_);
        }
        std::string text;
        for (size_t k = 0; k < args.size(); ++k) text += (k == 0 ? "" : style_.argSep) + asmNumber(args[k]);
        return text;
    }

    std::string macroPieceLine(std::span<const uint8_t> unit) const {
        std::string mnemonic;
        const std::string args = macroCall(unit, &mnemonic);
        return style_.pieceIndent + mnemonic + style_.pieceSep + args;
    }

    // The text after a data directive: its separator and the values.
    std::string rowOperands(std::span<const uint8_t> bytes, bool words) const {
        const RowStyle& row = words ? style_.wordRows : style_.byteRows;
        std::vector<std::string> values;
        if (words) {
            for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
                const uint16_t word = readBE16(bytes, static_cast<int64_t>(k));
                values.push_back(row.hexDigits > 0 ? asmHex(word, row.hexDigits) : asmNumber(word));
            }
        } else {
            for (uint8_t byte : bytes) values.push_back(asmNumber(byte));
        }
        std::string text = row.sep;
        for (size_t k = 0; k < values.size(); ++k) {
            if (row.width > 0) {
                text += (k == 0 ? "" : ",") + rightAligned(values[k], row.width);
            } else {
                text += (k == 0 ? "" : row.valueSep) + values[k];
            }
        }
        return text;
    }

    std::string rawRowLine(std::span<const uint8_t> unit) const {
        const bool words = wordRows();
        return (words ? style_.wordRows : style_.byteRows).indent + (words ? "dc.w" : "dc.b") + rowOperands(unit, words);
    }

    // A new block in the target form.
    void emitBlock(const Block& block) {
        for (size_t k = 0; k + 1 < block.labels.size(); ++k) emit(block.labels[k] + style_.labelAfter);
        const std::string& label = block.labels.back();
        const auto units = unitsOf(block.record);
        if (form_ == AsmForm::Macro) {
            emit(label + style_.headerAfterLabel + (kind_ == AsmKind::Mappings ? "spriteHeader" : "dplcHeader"));
            for (const auto& unit : units) emit(macroPieceLine(unit));
            emit(label + "_End" + style_.endAfterLabel);
        } else {
            emit(label + style_.rawHeaderAfterLabel + (version_ == 1 ? "dc.b" : "dc.w") + style_.rawHeaderSep +
                 countText(units.size()));
            for (const auto& unit : units) emit(rawRowLine(unit));
        }
    }

    void emitNewBlocks(const std::vector<size_t>& list) {
        const size_t blanks = blanksAfterFrame();
        for (size_t b : list) {
            if (blanks > 0 && !out_.empty() && !blankText(out_.back().text)) emitBlanks(blanks);
            emitBlock(blocks_[b]);
            emitBlanks(blanks);
        }
    }

    std::string entryLine(size_t index, const std::string& label) const {
        if (form_ == AsmForm::Macro) return style_.entryIndent + style_.entryMnemonic + style_.entrySep + label;
        const std::string& base = table_ ? table_->label : tableLabel();
        std::string line = style_.rawEntryIndent + style_.rawEntryMnemonic + style_.rawEntrySep + label + "-" + base;
        if (table_ && table_->indexComments) line += style_.indexCommentGap + style_.indexCommentMark + std::to_string(index);
        return line;
    }

    std::string tableLabel() const { return table_ ? table_->label : labelFromHint(hint_, kind_); }

    std::string joined() const {
        const bool finalEol = !source_ || source_->finalEol_;
        std::string text;
        for (size_t k = 0; k < out_.size(); ++k) {
            text += out_[k].text;
            const bool last = k + 1 == out_.size();
            if (last && !finalEol) break;
            text += out_[k].eol.empty() ? style_.eol : out_[k].eol;
        }
        return text;
    }

    // --- a new file -----------------------------------------------------------------------

    void writeNew() {
        std::vector<std::string> labels = {tableLabel()};
        if (table_) {
            labels = table_->labels;
            if (form_ == AsmForm::Macro) renameClashingFrames(labels);
            // The comment block in front of the table.
            size_t start = table_->first;
            while (start > 0 && commentOrBlank(source_->lines_[start - 1].text)) --start;
            copy(start, table_->first);
            // The label the entries use goes last, on the mappingsTable line or before the entries.
            std::stable_partition(labels.begin(), labels.end(), [&](const std::string& l) { return l != table_->label; });
        }
        for (size_t k = 0; k + 1 < labels.size(); ++k) emit(labels[k] + style_.labelAfter);
        if (form_ == AsmForm::Macro) {
            emit(labels.back() + style_.tableAfterLabel + style_.tableMnemonic);
        } else {
            emit(labels.back() + style_.labelAfter);
        }
        for (size_t i = 0; i < entryLabels_.size(); ++i) emit(entryLine(i, entryLabels_[i]));
        emitBlanks(form_ == AsmForm::Macro ? style_.macroBlankAfterTable : style_.rawBlankAfterTable);
        const size_t blanks = blanksAfterFrame();
        for (const Block& block : blocks_) {
            emitBlock(block);
            emitBlanks(blanks);
        }
        // The macro files end aligned; so do raw files with byte counts, whose frames may be odd.
        if (form_ == AsmForm::Macro) emit(style_.pieceIndent + "even");
        if (form_ == AsmForm::Raw && version_ == 1) emit(style_.rawEntryIndent + "even");
    }

    // A macro frame "L" ends at "L_End": a frame whose end label another label of the output
    // already is (a raw file may hold any names) takes a new label.
    void renameClashingFrames(const std::vector<std::string>& tableLabels) {
        std::set<std::string, std::less<>> emitted(tableLabels.begin(), tableLabels.end());
        for (const Block& block : blocks_) emitted.insert(block.labels.begin(), block.labels.end());
        for (Block& block : blocks_) {
            if (emitted.count(block.labels.back() + "_End") == 0) continue;
            const std::string label = newLabel();
            block.labels = {label};
            for (size_t i : block.entries) entryLabels_[i] = label;
            emitted.insert(label);
        }
    }

    // --- an edited file ---------------------------------------------------------------------

    void writeEdited() {
        const auto& frames = source_->frames_;
        std::vector<int> blockOfFrame(frames.size(), -1);
        for (size_t b = 0; b < blocks_.size(); ++b) {
            if (blocks_[b].source >= 0) blockOfFrame[static_cast<size_t>(blocks_[b].source)] = static_cast<int>(b);
        }
        // Frames this table named that no table names now are dropped, when their lines hold
        // them alone.
        const std::vector<bool> otherUse = usedByOtherTables();
        std::vector<bool> dropped(frames.size(), false);
        for (const std::string& label : table_->entries) {
            const auto it = source_->frameByLabel_.find(label);
            if (it == source_->frameByLabel_.end()) continue;
            const Frame& frame = frames[it->second];
            dropped[it->second] =
                frame.block && frame.own && !careful_ && blockOfFrame[it->second] < 0 && !otherUse[it->second];
        }
        // The line before which the block of a table entry's frame stands, when it is a block.
        auto blockLine = [&](int f) -> std::optional<size_t> {
            if (f < 0 || !frames[static_cast<size_t>(f)].block) return std::nullopt;
            return frames[static_cast<size_t>(f)].spanEnd;
        };
        // After the last table or block of the file; or, where a frame reads across that
        // place, before a closing "even", or at the very end.
        size_t end = 0;
        for (const auto& table : source_->tables_) end = std::max(end, table.last);
        for (const Frame& frame : frames) {
            if (frame.block) end = std::max(end, frame.spanEnd);
        }
        if (!safeBefore(end)) end = closingLine();
        // New blocks follow the block of the frame before them in table order; those with no
        // frame before them go in front of the table's first block, or to the end when the
        // table keeps none. Where a frame reads across that place, they go to the end too.
        size_t start = source_->lines_.size() + 1;
        for (const Block& block : blocks_) {
            if (block.source >= 0 && frames[static_cast<size_t>(block.source)].block) {
                start = std::min(start, frames[static_cast<size_t>(block.source)].first);
            }
        }
        if (start > source_->lines_.size()) start = end;
        std::map<size_t, std::vector<size_t>> insertAt;
        for (size_t b = 0; b < blocks_.size(); ++b) {
            if (blocks_[b].source >= 0) continue;
            std::optional<size_t> place;
            for (size_t j = blocks_[b].entries.front(); j-- > 0 && !place;) place = blockLine(blocks_[entryBlock_[j]].source);
            size_t line = place.value_or(start);
            if (careful_ || !safeBefore(line)) line = end;
            insertAt[line].push_back(b);
        }
        std::vector<int> frameAt(source_->lines_.size(), -1);
        for (size_t f = 0; f < frames.size(); ++f) {
            if (frames[f].block) frameAt[frames[f].first] = static_cast<int>(f);
        }

        size_t line = 0;
        while (line < source_->lines_.size()) {
            if (const auto here = insertAt.find(line); here != insertAt.end()) {
                emitNewBlocks(here->second);
                insertAt.erase(here);
            }
            if (line == table_->first) {
                emitTable();
                line = table_->last;
                continue;
            }
            if (const int f = frameAt[line]; f >= 0) {
                const Frame& frame = frames[static_cast<size_t>(f)];
                line = frame.spanEnd;
                if (dropped[static_cast<size_t>(f)]) continue;
                const int b = blockOfFrame[static_cast<size_t>(f)];
                if (b >= 0 && blocks_[static_cast<size_t>(b)].rewrite) {
                    emitRewritten(frame, blocks_[static_cast<size_t>(b)].record);
                    copy(frame.last, frame.spanEnd);
                } else {
                    copy(frame.first, frame.spanEnd);
                }
                continue;
            }
            copy(line++);
        }
        for (const auto& [at, list] : insertAt) emitNewBlocks(list);
    }

    // Whether new lines may go before line `line`: no frame of any table reads bytes across
    // that place (it would read the new block instead).
    bool safeBefore(size_t line) const {
        const auto& places = source_->lineAddress_;
        if (line >= places.size()) return true;
        const int64_t at = places[line];
        return std::none_of(source_->readSpans_.begin(), source_->readSpans_.end(),
                            [&](const std::pair<int64_t, int64_t>& span) { return span.first < at && at < span.second; });
    }

    // The file's last statement when it is an "even" that closes it, else the end of the file.
    size_t closingLine() const {
        const auto& lines = source_->lines_;
        for (size_t line = lines.size(); line-- > 0;) {
            const auto parts = scanAsmLine(lines[line].text);
            if (!parts || parts->mnemonic.empty()) continue;
            return parts->label.empty() && parts->mnemonic.size() == 4 && (parts->mnemonic == "even" || parts->mnemonic == "EVEN")
                       ? line
                       : lines.size();
        }
        return lines.size();
    }

    void emitTable() {
        const auto& table = *table_;
        if (entryLabels_ == table.entries) {
            copy(table.first, table.last);
            return;
        }
        copy(table.first, table.bodyStart);
        std::vector<AsmLineParts> parts;
        if (table.form == AsmForm::Raw && !table.entryLines.empty() && table.entryLines[0] == table.bodyStart) {
            // The label shares its line with the first entry: give it a line of its own.
            const auto first = scanAsmLine(source_->lines_[table.bodyStart].text);
            if (first && !first->label.empty()) emit(std::string(first->label) + style_.labelAfter);
        }
        // An old entry line stays where it holds just that entry at the same place.
        const auto& lines = table.entryLines;
        for (size_t i = 0; i < entryLabels_.size(); ++i) {
            const bool kept = i < table.entries.size() && table.entries[i] == entryLabels_[i] &&
                              (i == 0 || lines[i - 1] != lines[i]) && (i + 1 == lines.size() || lines[i + 1] != lines[i]);
            const bool labelled = i < lines.size() && !unlabelled(lines[i]);
            if (kept && !labelled) {
                copy(lines[i]);
                continue;
            }
            // A label on a macro entry's line stays: on the line, or on its own when the entry changes.
            if (table.form == AsmForm::Macro && labelled) {
                if (kept) {
                    copy(lines[i]);
                    continue;
                }
                const auto parts = scanAsmLine(source_->lines_[lines[i]].text);
                if (parts) emit(std::string(parts->label) + style_.labelAfter);
            }
            emit(entryLine(i, entryLabels_[i]));
        }
    }

    bool unlabelled(size_t line) const {
        const auto parts = scanAsmLine(source_->lines_[line].text);
        return parts && parts->label.empty();
    }

    // Line `line` with its statement replaced, blanks and comment kept.
    std::string replaced(size_t line, std::string_view mnemonic, std::string_view operands) const {
        const std::string& text = source_->lines_[line].text;
        const auto parts = scanAsmLine(text);
        if (!parts) return text;
        std::string result = text.substr(0, parts->mnemonicBegin);
        result += mnemonic;
        if (!parts->operands.empty()) {
            const size_t start = static_cast<size_t>(parts->operands.data() - text.data());
            result += text.substr(parts->mnemonicEnd, start - parts->mnemonicEnd);
        } else {
            result += style_.pieceSep;
        }
        return result + std::string(operands) + text.substr(parts->operandsEnd);
    }
    // A raw row with new values in the file's row style, its directive and comment kept.
    std::string replacedRow(size_t line, std::span<const uint8_t> unit) const {
        const std::string& text = source_->lines_[line].text;
        const auto parts = scanAsmLine(text);
        if (!parts) return text;
        const bool words = parts->mnemonic.size() == 4 && (parts->mnemonic[3] == 'w' || parts->mnemonic[3] == 'W') &&
                           unit.size() % 2 == 0;
        return text.substr(0, parts->mnemonicEnd) + rowOperands(unit, words) + text.substr(parts->operandsEnd);
    }
    std::string replacedMacroPiece(size_t line, std::span<const uint8_t> unit) const {
        std::string mnemonic;
        const std::string args = macroCall(unit, &mnemonic);
        const auto parts = scanAsmLine(source_->lines_[line].text);
        // Keep the file's spelling of the macro when the call is the same macro.
        if (parts && parts->mnemonic.size() == mnemonic.size()) mnemonic = std::string(parts->mnemonic);
        return replaced(line, mnemonic, args);
    }

    // A frame whose record changed, rewritten where it stands: label lines and the header
    // kept, piece rows matched to the new pieces so that unchanged ones stay as written.
    void emitRewritten(const Frame& frame, std::span<const uint8_t> record) {
        copy(frame.first, frame.header);
        const auto oldUnits = unitsOf(frame.record, source_->kind_, source_->version_);
        const auto newUnits = unitsOf(record);
        const bool macro = frame.form == AsmForm::Macro;
        if (!frame.rowPerUnit) {
            // Rows that do not hold one piece each: the header with the count, then new rows.
            emitCountHeader(frame.header, newUnits.size());
            for (const auto& unit : newUnits) emit(rawRowLine(unit));
            return;
        }
        if (macro || oldUnits.size() == newUnits.size()) {
            copy(frame.header);
        } else {
            emitCountHeader(frame.header, newUnits.size());
        }
        const Plan plan = planRows(oldUnits, newUnits);
        auto emitNew = [&](size_t j) { emit(macro ? macroPieceLine(newUnits[j]) : rawRowLine(newUnits[j])); };
        for (size_t j : plan.after[0]) emitNew(j);
        const size_t bodyEnd = macro ? frame.last - 1 : frame.last;
        size_t row = 0;
        for (size_t line = frame.header + 1; line < bodyEnd; ++line) {
            if (row >= frame.rows.size() || frame.rows[row] != line) {
                copy(line);
                continue;
            }
            if (plan.kept[row]) {
                copy(line);
            } else if (plan.replacement[row] >= 0) {
                const auto& unit = newUnits[static_cast<size_t>(plan.replacement[row])];
                out_.push_back({macro ? replacedMacroPiece(line, unit) : replacedRow(line, unit),
                                source_->lines_[line].eol});
            }
            for (size_t j : plan.after[row + 1]) emitNew(j);
            ++row;
        }
        if (macro) copy(frame.last - 1);
    }

    // The raw header row with the new count alone, in the row's own directive.
    void emitCountHeader(size_t line, size_t units) {
        const auto parts = scanAsmLine(source_->lines_[line].text);
        std::string mnemonic = parts ? std::string(parts->mnemonic) : "dc.w";
        bool words = mnemonic.size() == 4 && (mnemonic[3] == 'w' || mnemonic[3] == 'W');
        if (words && asmCountSize(version_) == 1) {
            mnemonic = "dc.b";  // a count byte cannot stay in a word row
            words = false;
        }
        const uint32_t count = asmCountOfUnits(kind_, version_, static_cast<int64_t>(units)).value_or(0);
        std::string operands = asmNumber(count);
        if (!words && asmCountSize(version_) == 2) operands = asmNumber(count >> 8) + style_.argSep + asmNumber(count & 0xFF);
        out_.push_back({replaced(line, mnemonic, operands), source_->lines_[line].eol});
    }

    // Which old rows stay, which take a changed piece, and where added pieces go: a longest
    // common subsequence of the pieces; between two kept rows, old rows take the new pieces
    // in order, extra old rows go, extra new pieces follow the last row of the gap.
    struct Plan {
        std::vector<bool> kept;
        std::vector<int> replacement;
        std::vector<std::vector<size_t>> after;  // [0]: after the header; [k + 1]: after old row k
    };
    static Plan planRows(const std::vector<std::span<const uint8_t>>& from,
                         const std::vector<std::span<const uint8_t>>& to) {
        const size_t m = from.size(), n = to.size();
        auto same = [&](size_t a, size_t b) { return std::equal(from[a].begin(), from[a].end(), to[b].begin(), to[b].end()); };
        std::vector<std::pair<size_t, size_t>> matches;
        if (m * n <= (size_t{1} << 20)) {
            std::vector<uint32_t> length((m + 1) * (n + 1), 0);
            auto at = [&](size_t a, size_t b) -> uint32_t& { return length[a * (n + 1) + b]; };
            for (size_t a = m; a-- > 0;) {
                for (size_t b = n; b-- > 0;) {
                    at(a, b) = same(a, b) ? at(a + 1, b + 1) + 1 : std::max(at(a + 1, b), at(a, b + 1));
                }
            }
            for (size_t a = 0, b = 0; a < m && b < n;) {
                if (same(a, b)) {
                    matches.emplace_back(a++, b++);
                } else if (at(a + 1, b) >= at(a, b + 1)) {
                    ++a;
                } else {
                    ++b;
                }
            }
        } else {
            for (size_t k = 0; k < std::min(m, n); ++k) {
                if (same(k, k)) matches.emplace_back(k, k);
            }
        }
        Plan plan{std::vector<bool>(m, false), std::vector<int>(m, -1), std::vector<std::vector<size_t>>(m + 1)};
        matches.emplace_back(m, n);
        size_t oldNext = 0, newNext = 0;
        for (const auto& [a, b] : matches) {
            const size_t paired = std::min(a - oldNext, b - newNext);
            for (size_t s = 0; s < paired; ++s) plan.replacement[oldNext + s] = static_cast<int>(newNext + s);
            // Extra new pieces follow the gap's last old row, or the row before the gap: either
            // way the slot after old row a - 1.
            for (size_t j = newNext + paired; j < b; ++j) plan.after[a].push_back(j);
            if (a < m) plan.kept[a] = true;
            oldNext = a + 1;
            newNext = b + 1;
        }
        return plan;
    }
};

std::vector<std::string> asmTablesLeftOut(const AsmSource& source, std::string_view tableLabel, AsmKind kind, int version,
                                          AsmForm form) {
    std::vector<std::string> left;
    const auto named = [&](const AsmSource::Table& table) {
        return std::find(table.labels.begin(), table.labels.end(), tableLabel) != table.labels.end();
    };
    const auto chosen = std::find_if(source.tables_.begin(), source.tables_.end(), named);
    // Written in place, every other table stays as it is.
    if (chosen != source.tables_.end() && source.kind_ == kind && source.version_ == version && chosen->form == form) {
        return left;
    }
    for (const AsmSource::Table& table : source.tables_) {
        if (!named(table)) left.push_back(table.label);
    }
    return left;
}

std::string writeAsm(const AsmSource* original, std::string_view tableLabel, std::span<const AsmFrameOut> frames,
                     AsmKind kind, int version, AsmForm form, std::string_view tableLabelHint, AsmWriteNotes* notes) {
    AsmWriter writer(original, tableLabel, frames, kind, version, form, tableLabelHint, false);
    std::string text = writer.write();
    if (notes) *notes = writer.notes();
    if (!writer.edit() || AsmWriter::readsBack(*original, writer.tableIndex(), text, frames, kind, version, form)) return text;
    // A frame reads across what the edit moved: every changed frame goes to the end instead.
    AsmWriter careful(original, tableLabel, frames, kind, version, form, tableLabelHint, true);
    std::string again = careful.write();
    if (notes) *notes = careful.notes();
    if (AsmWriter::readsBack(*original, careful.tableIndex(), again, frames, kind, version, form)) return again;
    if (notes) notes->failure = "no text reads back to these frames while the file's other frames read as before";
    return again;
}
