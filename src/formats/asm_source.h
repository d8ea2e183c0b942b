#pragma once
// Sprite mappings and DPLC tables kept as assembly source, as the public disassemblies keep
// them, turned into per-frame records (see asm_records.h for the byte layouts) and back.
//
// Macro form:                               Raw form:
//   Map_X:  mappingsTable                     Map_X:
//           mappingsTableEntry.w Frame_1              dc.w Frame_1-Map_X   ; 0
//   Frame_1: spriteHeader                     Frame_1: dc.w 1
//           spritePiece -8, -8, 2, 2, 0, 0, 0, 0, 0   dc.b $F8, 5, 0, 0, $FF, $F8
//   Frame_1_End
//           even
// DPLCs use dplcHeader / dplcEntry tiles, offset, or dc.w entry words. Several labels may
// stand at one place (a table's or a frame's aliases); a file may hold several tables that
// share frames. Anything else (another macro or directive, a symbol in an expression,
// include, if/else/endif, a value out of range for its field) is refused with the line.
//
// Writing keeps every unchanged part of the file byte for byte (comments, blank lines,
// spacing, expressions such as "$F2-2", line endings, a missing final newline), so a file
// read and written without edits comes out identical.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "formats/asm_records.h"

struct AsmTableView {
    std::string label;                     // the label its entries are relative to
    std::vector<std::string> aliases;      // the other labels at its place
    std::vector<std::string> frameLabels;  // its entries, in table order
};

// A parsed source file, kept by the caller so that writeAsm can reproduce what did not change.
class AsmSource {
public:
    AsmKind kind() const { return kind_; }
    int version() const { return version_; }
    // Every table of the file, in file order.
    std::vector<AsmTableView> tables() const;

private:
    friend class AsmReader;
    friend class AsmWriter;
    friend std::vector<std::string> asmTablesLeftOut(const AsmSource&, std::string_view, AsmKind, int, AsmForm);

    struct Line {
        std::string text;  // without its line ending
        std::string eol;   // "\n", "\r\n", or "" for a last line without one
    };
    struct Table {
        std::vector<std::string> labels;  // every label at its place, file order
        std::string label;                // the one the entries are relative to
        AsmForm form = AsmForm::Macro;
        size_t first = 0;      // its first label's line
        size_t bodyStart = 0;  // first line after the label lines (and the mappingsTable line)
        size_t last = 0;       // one past its last entry's line
        std::vector<std::string> entries;
        std::vector<size_t> entryLines;
        bool indexComments = false;  // raw form: "; N" after each entry
    };
    struct Frame {
        std::vector<std::string> labels;  // aliases first, then the header's own label
        AsmForm form = AsmForm::Macro;
        size_t first = 0;    // its first label's line
        size_t header = 0;   // the spriteHeader / dplcHeader line, or the row with the count
        size_t last = 0;     // one past the _End line or the last data row
        size_t spanEnd = 0;  // one past the blank lines that follow
        std::vector<uint8_t> record;
        // Whether every row holds exactly one piece or entry (and, in the raw form, the
        // header row only the count); then the line of each.
        bool rowPerUnit = true;
        std::vector<size_t> rows;
    };
    // How the file writes each construct, for the lines a writer has to make; taken from the
    // first of each kind in the file, defaults as the disassemblies write them.
    struct RowStyle {
        std::string indent = "\t\t";
        std::string sep = " ";        // between directive and first value (before its padding)
        std::string valueSep = ", ";  // when not aligned
        size_t width = 0;             // values right-aligned in this many characters (0: not aligned)
        int hexDigits = 0;            // word values as "$" and at least this many digits (0: asmNumber)
    };
    struct Style {
        std::string eol = "\n";
        // Macro form.
        std::string tableAfterLabel = ":\t";
        std::string tableMnemonic = "mappingsTable";
        std::string entryIndent = "\t";
        std::string entryMnemonic = "mappingsTableEntry.w";
        std::string entrySep = "\t";
        std::string headerAfterLabel = ":\t";
        std::string pieceIndent = "\t";
        std::string pieceSep = "\t";
        std::string argSep = ", ";
        std::string endAfterLabel;  // after "Frame_End"
        size_t macroBlankAfterTable = 1;
        size_t macroBlankAfterFrame = 1;
        // Raw form.
        std::string labelAfter = ":";  // a label alone on its line
        std::string rawEntryIndent = "\t\t";
        std::string rawEntryMnemonic = "dc.w";
        std::string rawEntrySep = " ";
        std::string indexCommentGap;     // between an entry and its "; N" comment
        std::string indexCommentMark = "; ";
        std::string rawHeaderAfterLabel = ":\t";
        std::string rawHeaderSep = " ";
        RowStyle byteRows{"\t\t", " ", ", ", 4, 0};
        RowStyle wordRows{"\t\t", " ", ", ", 0, 4};
        size_t rawBlankAfterTable = 0;
        size_t rawBlankAfterFrame = 0;
    };

    AsmKind kind_ = AsmKind::Mappings;
    int version_ = 1;
    std::vector<Line> lines_;
    bool finalEol_ = true;  // the text ended with a line ending (or was empty)
    std::vector<Table> tables_;
    std::vector<Frame> frames_;
    std::map<std::string, size_t, std::less<>> frameByLabel_;
    std::set<std::string, std::less<>> labels_;  // every label the file defines
    Style style_;
};

struct AsmLoad {
    AsmSource source;
    AsmForm form = AsmForm::Macro;           // the chosen table's form
    std::string tableLabel;                  // the chosen table
    std::vector<std::string> tableLabels;    // every table in the file, in file order
    std::vector<std::string> frameLabels;    // the chosen table's entries, in order (repeats allowed)
    std::vector<std::vector<uint8_t>> records;  // the record of each entry, same order
};

// Reads a whole source file. version: 1, 2 or 3 (SonicMappingsVer or SonicDplcVer).
// tableLabel: the table to load by its label or any alias; empty for the first. Failures
// name the line: `line 12: "<its text>": "foo" is not a number`; a table entry naming a
// label the file does not define is refused with that label.
Result<AsmLoad> parseAsm(std::string_view text, AsmKind kind, int version, std::string_view tableLabel);

struct AsmFrameOut {
    std::string label;  // the frame's label as loaded; empty for a new frame
    std::vector<uint8_t> record;
};

// The tables other than `tableLabel` that writeAsm leaves out when it writes that table in
// another form, layout or kind: the output is then a file of that table alone. Empty when the
// file is written in place.
std::vector<std::string> asmTablesLeftOut(const AsmSource& source, std::string_view tableLabel, AsmKind kind, int version,
                                          AsmForm form);

// Writes the table's frames (table order) as assembly source.
//
// With the original source, in its kind, version and the table's form: every part that did
// not change is written as it was read. A frame label whose frames all kept their records
// keeps its block. Where frames sharing a label now differ, those still equal to the
// original keep it and the changed ones get a new label (equal changed frames share one);
// when none is unchanged and no other table uses the label, the first frame keeps it and its
// block is rewritten in place, changed piece lines only, in the file's style. A label that
// another table uses is never rewritten for this one. New blocks follow the block of the
// frame before them in table order; their labels follow the file's pattern (Map_obj26_XXXX,
// .frameN, word_XXXXXX, ...) and are never duplicates. Frames this table named that no table
// names any more are dropped. The table's lines stay when its entries did not change.
//
// In another kind, version or form (a conversion), or when the source has no such table,
// the whole file is made anew in the target form: the comment block in front of the table,
// the table's labels and frame labels kept; only this table is written.
//
// Without a source: a new file with a table label made from tableLabelHint and local frame
// labels .frameN (frames given the same label and record share one).
//
// Records are written as far as they hold whole pieces or entries. The macro form cannot
// express shape bits above the low four; they are dropped there.
std::string writeAsm(const AsmSource* original, std::string_view tableLabel, std::span<const AsmFrameOut> frames,
                     AsmKind kind, int version, AsmForm form, std::string_view tableLabelHint = {});
