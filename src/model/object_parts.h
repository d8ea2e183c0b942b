#pragma once
// The parts a sprite object is made of, and where each came from: the file, its place in the
// file and its form, so that a save can write a part back the way it was read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/sprite_mappings.h"

// The parts, each with its own mark for unsaved changes.
enum class ObjectPart : uint8_t { Mappings, Cues, Tiles, DplcArt, Palette };
inline constexpr int OBJECT_PARTS = 5;
inline constexpr ObjectPart ALL_OBJECT_PARTS[] = {ObjectPart::Mappings, ObjectPart::Cues, ObjectPart::Tiles,
                                                  ObjectPart::DplcArt, ObjectPart::Palette};

// A set of parts, one bit each.
using PartSet = uint8_t;
constexpr PartSet partBit(ObjectPart part) { return static_cast<PartSet>(1u << static_cast<unsigned>(part)); }

// "mappings", "cues", "art", "dplc art", "palette": how messages name the parts.
const char* partName(ObjectPart part);

// The two forms of assembly source: macro calls (spritePiece, dplcEntry) or dc.b / dc.w rows.
enum class AsmForm { Macro, Raw };

// How tile data is stored. Auto: Nemesis when the data decodes as such, else uncompressed.
enum class TileFormat { Auto, Raw, Nemesis, Kosinski, KosinskiModuled };

// What a loaded mappings or DPLC file held, for saves that keep it; defined with the formats.
struct MappingsSource;

// Where the mappings or the cue lists came from.
struct TableOrigin {
    std::string fileName;  // empty: they came from no file
    int64_t offset = 0;    // the table's place in the file
    // The file holds this table alone, so a save may replace it (a table inside a ROM image
    // may not be written back).
    bool wholeFile = false;
    bool assembly = false;  // assembly source, in the form and under the label below
    MappingFormat layout = MappingFormat::S1;  // the binary layout, or the version of the source
    AsmForm form = AsmForm::Macro;
    std::string tableLabel;
    std::shared_ptr<const MappingsSource> source;  // what the file held when it was loaded
};

// Frames first to last, by their numbers as they stand: the frames a DPLC art serves.
struct FrameRange {
    int32_t first = 0;
    int32_t last = 0;
    bool contains(int32_t frame) const { return frame >= first && frame <= last; }
    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// One file of art: tiles firstTile on came from it (up to the next file's first tile, or the
// end of the art for the last).
struct ArtFile {
    std::string fileName;
    TileFormat format = TileFormat::Raw;
    int64_t offset = 0;      // where the data lies in the file
    int32_t firstTile = 0;   // the tile of the store or art its first tile went to
    int32_t tileCount = -1;  // the tiles it gave; -1: up to the next file's first tile, or the end
    bool wholeFile = false;  // the data is the whole file and every tile of it was taken
    bool picture = false;    // cut from a PNG, BMP or GIF picture (never written back)
    // DPLC art: the frames whose art the file is part of; none for the art of every other frame.
    std::optional<FrameRange> frames;
};

// Where palette entries came from.
struct PaletteOrigin {
    enum class Kind : uint8_t { Words, RomRecord, Picture };
    std::string fileName;
    Kind kind = Kind::Words;
    int64_t offset = 0;      // of the first colour word (Words) or of the record (RomRecord)
    int first = 0;           // the first entry it gave
    int count = 0;           // and how many
    bool wholeFile = false;  // Words: the file is exactly these colour words
};
