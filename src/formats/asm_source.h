#pragma once
// Sprite mappings and DPLC tables kept as assembly source, as the public disassemblies keep
// them, read as the assembler builds them and written back keeping what did not change.
//
// Macro form:                               Raw form:
//   Map_X:  mappingsTable                     Map_X:
//           mappingsTableEntry.w Frame_1              dc.w Frame_1-Map_X   ; 0
//   Frame_1: spriteHeader                     Frame_1: dc.w 1
//           spritePiece -8, -8, 2, 2, 0, 0, 0, 0, 0   dc.b $F8, 5, 0, 0, $FF, $F8
//   Frame_1_End
//           even
// DPLCs use dplcHeader / dplcEntry tiles, offset, or dc.w entry words (see asm_records.h for
// the byte layouts). Every statement is laid out where the assembler puts it: labels may
// stand anywhere (also on a line with a macro or dc), constants come from EQU or "=", "*" is
// the place of the statement, expressions may do label arithmetic ("byte_7E2C+2",
// "Frame-Map"), and a header's count is what the macro makes of its end label, wherever that
// stands. The chosen table is then read from the bytes with the binary loader's rules
// (offset_table.h), so its frames are those the game draws: an entry naming the table itself
// reads the table's first word as a count, a count smaller than the rows after it reads only
// that many, pieces after a frame's end label are not read. Other files of the disassembly
// may be given for labels a table names but the file does not define; they are laid out after
// it. Refused, with the line: another macro or directive, include, if/else/endif, a value out
// of range for its field, and tables or frames the bytes cannot hold.
//
// Writing keeps every unchanged part of the file byte for byte (comments, blank lines,
// spacing, expressions such as "$F2-2", line endings, a missing final newline), so a file
// read and written without edits comes out identical. A changed frame whose lines hold its
// bytes alone is rewritten in place; one whose text is not its own (bytes shared with or read
// by other frames, label arithmetic, a label inside another frame, a frame of another file)
// is written as a new labelled block and its entry repointed.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "formats/asm_records.h"

// Another file of the same disassembly whose labels a table may name (the disassemblies keep
// some frames in the file beside the table's).
struct AsmOtherSource {
    std::string name;
    std::string_view text;
};

// What a read found besides the frames; filled also when the read fails.
struct AsmReadNotes {
    // Lines where the text and the game disagree ("line 33: \"<text>\": the game reads 2
    // pieces here, but the rows below hold 3"): a count and the rows after it, pieces after a
    // frame's end label.
    std::vector<std::string> warnings;
    // A refusal for a table entry naming a label no file read defines while other frames of
    // the table are here: the label, which another file of the disassembly may hold.
    std::string labelElsewhere;
    // A DPLC refusal for cues written in another version than the one asked for: that
    // version (2 for cues read as version 3 whose every count equals its entries).
    int writtenVersion = 0;
};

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

    // A file given for its labels, kept so that a save can read its own text back.
    struct OtherFile {
        std::string name;
        std::string text;
    };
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
        std::vector<std::string> entries;  // what each entry names ("Frame_1", "byte_7E2C+2")
        std::vector<size_t> entryLines;
        bool indexComments = false;  // raw form: "; N" after each entry
    };
    // A frame block of the text (a header or a labelled run of rows), or what an entry names
    // that is no block: then `block` is false and its one "label" is the entry's text.
    struct Frame {
        std::vector<std::string> labels;  // aliases first, then the header's own label
        AsmForm form = AsmForm::Macro;
        size_t first = 0;    // its first label's line
        size_t header = 0;   // the spriteHeader / dplcHeader line, or the row with the count
        size_t last = 0;     // one past the _End line or the last row the record reads
        size_t tail = 0;     // one past the rows after those that move with it (unread pieces)
        size_t spanEnd = 0;  // one past the blank lines that follow
        std::vector<uint8_t> record;  // what the game reads at its place; empty when nothing fits
        // Whether every row holds exactly one piece or entry (and, in the raw form, the
        // header row only the count); then the line of each.
        bool rowPerUnit = true;
        std::vector<size_t> rows;
        bool block = true;
        // Its lines hold its record and nothing else reads them: an edit rewrites them in place.
        bool own = true;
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
    // What the bytes hold, for saves that must leave every other frame as it reads: the place
    // of each line (one more for the end), the spans every table entry reads (of the other
    // files too), the record each entry reads where it reads one (the file's tables in order,
    // then the other files'), the other files and their labels.
    std::vector<int64_t> lineAddress_;
    std::vector<std::pair<int64_t, int64_t>> readSpans_;
    std::vector<std::vector<std::vector<uint8_t>>> tableRecords_;
    std::shared_ptr<const std::vector<OtherFile>> others_;
    std::set<std::string, std::less<>> otherLabels_;
};

struct AsmLoad {
    AsmSource source;
    AsmForm form = AsmForm::Macro;           // the chosen table's form
    std::string tableLabel;                  // the chosen table
    std::vector<std::string> tableLabels;    // every table in the file, in file order
    std::vector<std::string> frameLabels;    // the chosen table's entries, in order (repeats allowed)
    std::vector<std::vector<uint8_t>> records;  // the record of each entry, same order
    std::vector<std::string> warnings;          // as AsmReadNotes::warnings
    // The bytes the assembler builds from the file (and the other files after it, each from
    // an even place), and the chosen table's place in them.
    std::vector<uint8_t> bytes;
    int64_t tableOffset = 0;
    std::vector<std::pair<std::string, int64_t>> labelPlaces;  // every label of the file and its place in them
};

// Reads a whole source file. version: 1, 2 or 3 (SonicMappingsVer or SonicDplcVer).
// tableLabel: the table to load by its label or any alias; empty for the first. Failures
// name the line: `line 12: "<its text>": "foo" is not a number`; a table entry naming a
// label the file does not define is refused with that label. `others`: files read for their
// labels (a failure in one names it first: "Map - B.asm: line 3: ...").
Result<AsmLoad> parseAsm(std::string_view text, AsmKind kind, int version, std::string_view tableLabel);
Result<AsmLoad> parseAsm(std::string_view text, AsmKind kind, int version, std::string_view tableLabel,
                         std::span<const AsmOtherSource> others, AsmReadNotes* notes = nullptr);

struct AsmFrameOut {
    std::string label;  // the frame's label (what its entry names) as loaded; empty for a new frame
    std::vector<uint8_t> record;
};

// What an edit did besides rewriting lines.
struct AsmWriteNotes {
    // Changed frames whose text was not their own, each written as a new labelled block with
    // its entry repointed: the frame's place in the table, what its entry named, the new label.
    struct Moved {
        size_t frame = 0;
        std::string was;
        std::string label;
    };
    std::vector<Moved> moved;
    // Set when no text the writer can make reads back to the frames asked for while every
    // other table reads as before: why (the text returned is then not to be written).
    std::string failure;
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
//
// An edit is checked by reading the text back: when the frames asked for or another table's
// frames would read otherwise (a frame that reads bytes across others), every changed frame
// goes to a new block at the end of the file instead; when that does not read back either,
// `notes->failure` says so.
std::string writeAsm(const AsmSource* original, std::string_view tableLabel, std::span<const AsmFrameOut> frames,
                     AsmKind kind, int version, AsmForm form, std::string_view tableLabelHint = {},
                     AsmWriteNotes* notes = nullptr);
