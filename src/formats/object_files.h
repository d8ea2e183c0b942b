#pragma once
// Loading and saving the parts of a sprite object with no console: each function returns
// what it made or the reason it could not. The console commands call these, and so can
// anything else that opens or writes objects.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "formats/asm_records.h"
#include "formats/asm_source.h"
#include "formats/tile_files.h"
#include "model/sprite_object.h"

// ---- Mappings and cue lists ----

// The frames of the binary table at `offset` of a file's bytes, in `layout`. The origin is
// the whole file when the table is at 0 and the layout reads every byte of it.
Result<LoadedMappings> mappingsFromBinary(std::span<const uint8_t> bytes, const std::string& fileName, int64_t offset,
                                          MappingFormat layout);
// Whether the layout reads the whole file: a table at 0, its records and a pad byte cover it.
bool layoutReadsWholeFile(std::span<const uint8_t> bytes, MappingFormat layout);
// The layouts a file fits: those that read it whole, or, when none does (a table inside a ROM
// image), those that read it at all.
std::vector<MappingFormat> fittingLayouts(std::span<const uint8_t> bytes, int64_t offset);

// What an assembly load found besides the frames: the tables of the file (the one loaded and
// all of them, in file order), and, also when it fails, where text and game disagree and
// what would make a refused load work.
struct AsmTables {
    std::string loaded;
    std::vector<std::string> all;
    // Lines where the text and the game disagree ("line 33: \"...\": the game reads 2 pieces
    // here, but the rows below hold 3"), for the frames loaded.
    std::vector<std::string> warnings;
    // A refusal for a label the table names that no file read defines while its other frames
    // are here: the label, which another file of the disassembly may define.
    std::string labelElsewhere;
    // A refusal of cues written in another DPLC version than the one asked for: that version.
    int writtenVersion = 0;
};
// Another file of the same disassembly, read for the labels a table names but its own file
// does not define.
struct AsmOtherFile {
    std::string fileName;
    std::string text;
};
// The table `tableLabel` (the first one when empty) of assembly source, in `layout` (the
// version SonicMappingsVer selects). A reason names the line, or the frame and its label.
Result<LoadedMappings> mappingsFromAsm(std::string_view text, const std::string& fileName, MappingFormat layout,
                                       std::string_view tableLabel, AsmTables* tables = nullptr,
                                       std::span<const AsmOtherFile> others = {});
// The same for DPLC tables (the version SonicDplcVer selects).
Result<LoadedDplc> cuesFromBinary(std::span<const uint8_t> bytes, const std::string& fileName, int64_t offset,
                                  MappingFormat version);
Result<LoadedDplc> cuesFromAsm(std::string_view text, const std::string& fileName, MappingFormat version,
                               std::string_view tableLabel, AsmTables* tables = nullptr,
                               std::span<const AsmOtherFile> others = {});

// The same, reading the file first (and the other files named); a reason names the file.
Result<LoadedMappings> loadMappingsFile(const std::string& fileName, int64_t offset, MappingFormat layout);
Result<LoadedMappings> loadMappingsAsmFile(const std::string& fileName, MappingFormat layout, std::string_view tableLabel,
                                           std::span<const std::string> otherFiles = {}, AsmTables* tables = nullptr);
Result<LoadedDplc> loadCuesFile(const std::string& fileName, int64_t offset, MappingFormat version);
Result<LoadedDplc> loadCuesAsmFile(const std::string& fileName, MappingFormat version, std::string_view tableLabel,
                                   std::span<const std::string> otherFiles = {}, AsmTables* tables = nullptr);
// The other files named, read; a reason names the one that cannot be read.
Result<std::vector<AsmOtherFile>> readOtherFiles(std::span<const std::string> fileNames);

// A file's contents as a mappings or cue file of the object would hold them, written to the
// file, layout and form `target` names, and the other tables of the loaded assembly file
// that such a file leaves out (a table written in another form, layout or kind becomes a
// file of its own). An assembly edit also names the changed frames whose text was not their
// own, each written as a new labelled block with its entry repointed. A reason when the
// records need offsets the layout cannot hold, or when no text reads back to the frames.
struct TableFile {
    std::vector<uint8_t> bytes;
    std::vector<std::string> tablesLeftOut;
    std::vector<AsmWriteNotes::Moved> movedFrames;
};
// One line a moved frame, as the save commands print them: "frame 6 (byte_7E2C+2) has no
// text of its own;\nit is written as the new block byte_7E2E, its entry repointed". Empty
// when no frame moved.
std::vector<std::string> movedFrameNotes(const TableFile& file);
Result<TableFile> mappingsFileBytes(const SpriteObject& object, const TableOrigin& target);
Result<TableFile> cuesFileBytes(const SpriteObject& object, const TableOrigin& target);
// "Map_" and the file name's stem, or "DPLC_" and it: the table label of a file written anew.
std::string tableLabelHint(const std::string& fileName, AsmKind kind);

// Pieces the target cannot hold as they are: an x beyond S1's signed byte (saved narrowed),
// shape bits above the low four in the macro form (left out).
struct NarrowedPiece {
    int frame = 0;
    int fragment = 0;
    int value = 0;   // the x or shape the piece has
    int saved = 0;   // what the file gets
};
std::vector<NarrowedPiece> narrowedXs(const SpriteMappings& mappings);
std::vector<NarrowedPiece> lostShapeBits(const SpriteMappings& mappings);

// ---- Art ----

// The art file a load took `tiles` from: it can be written back when it is the data of the
// whole file (at offset 0, every tile taken, no bytes after the last whole raw tile).
ArtFile artFileOf(const std::string& fileName, int64_t offset, const ImportedTiles& tiles, size_t fileSize);
// A load of art from a file into the tile store or the DPLC art (tile 0 on), at most
// maxTiles tiles (a Nemesis header's count is kept as it is).
Result<ArtWrite> loadArtFile(const std::string& fileName, int64_t offset, TileFormat format, int32_t maxTiles);
// Tile data in a format: as it is (raw), or compressed, Nemesis at its best ratio when `best`.
// Empty when the format cannot hold that much (a Nemesis header counts at most 32767 tiles,
// a Kosinski Moduled size word 65535 bytes).
std::vector<uint8_t> encodeArt(std::span<const uint8_t> tiles, TileFormat format, bool best = false);
// The tiles of art file `index` of the tile store or the DPLC art, in its format; a reason
// when it cannot be written back to its file.
Result<std::vector<uint8_t>> artFileBytes(const SpriteObject& object, ObjectPart part, size_t index);

// ---- Palette ----

// Colour words as palette entries.
std::vector<PaletteEntry> colorsOfWords(std::span<const uint16_t> words);
// The palette entries an origin gave, as the colour words its file holds.
std::vector<uint8_t> paletteFileBytes(const GenesisPalette& palette, const PaletteOrigin& origin);

// ---- Save ----

// What a save did with one file of a part.
struct PartSave {
    enum class Outcome { Written, Failed, NoFile, NotInPlace, Closed };
    ObjectPart part = ObjectPart::Mappings;
    Outcome outcome = Outcome::Written;
    std::string fileName;
    std::string detail;  // the writer's note, the reason it failed, or what keeps it from its file
    int first = 0;       // palette entries or tiles the line is about
    int count = 0;
};
// Writes every part with unsaved changes back to the files it came from, in their forms and
// through the safe writer, and marks the parts written whole as saved. One entry a file
// written or a part (or piece of one) that could not be.
std::vector<PartSave> saveObject(SpriteObject& object);
