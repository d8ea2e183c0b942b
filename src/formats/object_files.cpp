/*
 * Loads a sprite object's mappings, cue lists, art and palette from binary or assembly files, and
 * writes each modified part back to the file it came from. A load parses bytes or text into frames
 * plus a TableOrigin or ArtFile. That record holds the file, the offset and whether the data spans
 * the whole file, and a later save reads it to decide whether the part can be rewritten in place.
 * saveObject drives saving: it hands each modified part to saveTable, saveArt or savePalette.
 * Those report one PartSave per file or uncovered range, and they mark the part saved only when
 * nothing was left unsaved. Art files of one art are ordered by first tile, and a file that names
 * no tile count ends where the next file begins.
 */
#include "formats/object_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"
#include "formats/asm_source.h"
#include "formats/dplc_layout.h"
#include "formats/mappings_layout.h"
#include "formats/palette_records.h"
#include "video/color_word.h"

namespace {

// The three layouts fittingLayouts tries, in this order, so the layouts it returns keep this
// order.
constexpr MappingFormat ALL_LAYOUTS[] = {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3};

// The frames of a parsed table as the object takes them, each with its record.
std::vector<StoredFrame> storedFrames(const std::vector<MappingsFileFrame>& frames, const std::vector<int32_t>& records) {
    std::vector<StoredFrame> stored(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        // A frame past the end of `records` gets -1, which the code below treats as having no
        // source record (see the `sourceRecord >= 0` tests).
        stored[i].sourceRecord = i < records.size() ? records[i] : -1;
        // Each parsed piece becomes one fragment whose fields are that piece.
        for (const Piece& piece : frames[i].pieces) stored[i].fragments.emplace_back().fields = piece;
    }
    return stored;
}

// Where a binary table came from: its own file when it lies at 0 and its records (and pad
// byte) cover every byte of the file.
TableOrigin binaryOrigin(const std::string& fileName, int64_t offset, int64_t covered, size_t fileSize,
                         MappingFormat layout, std::shared_ptr<MappingsSource> source) {
    TableOrigin origin;
    origin.fileName = fileName;
    origin.offset = offset;
    // Example: a 40-byte file with a table at offset 0 whose records cover all 40 bytes is whole.
    // The same table at offset 8, or covering only 38 bytes, is not, and saveTable later reports
    // it as NotInPlace.
    origin.wholeFile = offset == 0 && static_cast<size_t>(covered) == fileSize;
    origin.layout = layout;
    origin.source = std::move(source);
    return origin;
}

std::string_view textOf(const std::vector<uint8_t>& bytes) {
    // Returns a view of the bytes with no copy, so it is valid only while the vector lives;
    // callers use it inside the call that holds the bytes.
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The frames of the mappings as assembly frames: each with its label and its record. Frames
// that shared one record of a binary file, and are still equal, keep sharing one block.
std::vector<AsmFrameOut> asmFrames(const SpriteMappings& mappings, MappingFormat layout) {
    // `frames[i]` and `mappings.frames[i]` are read at the same index, so each output's record and
    // its label come from the same frame.
    const std::vector<MappingsFileFrame> frames = mappingsFileFrames(mappings);
    std::vector<AsmFrameOut> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        const MappingFrame& frame = mappings.frames[i];
        AsmFrameOut& next = out.emplace_back();
        next.record = encodeRecord(frames[i], layout);
        next.label = frame.label;
        // A frame with no label but a source record is named after that record, e.g. record 3
        // gives "record 3". A frame with neither keeps an empty label.
        if (next.label.empty() && frame.sourceRecord >= 0) next.label = "record " + std::to_string(frame.sourceRecord);
    }
    return out;
}

// An assembly file of the table: the loaded source kept where it can be, or a new file.
Result<TableFile> asmFile(const MappingsSource* source, std::span<const AsmFrameOut> frames, AsmKind kind,
                          const TableOrigin& target) {
    // With no loaded assembly the table is written as a new file, and `tablesLeftOut` stays empty
    // because there is nothing to leave out.
    const AsmSource* assembly = source != nullptr ? source->assembly.get() : nullptr;
    const int version = formatNumber(target.layout);
    TableFile file;
    // The form and version of the target decide which other tables of the loaded source the new
    // text would not carry.
    if (assembly != nullptr) file.tablesLeftOut = asmTablesLeftOut(*assembly, source->tableLabel, kind, version, target.form);
    AsmWriteNotes notes;
    const std::string text = writeAsm(assembly, assembly != nullptr ? source->tableLabel : std::string(), frames, kind,
                                      version, target.form, tableLabelHint(target.fileName, kind), &notes);
    // A failure note from the writer is returned instead of the text, so no half-written table
    // comes back.
    if (!notes.failure.empty()) return fail(notes.failure);
    file.bytes.assign(text.begin(), text.end());
    file.movedFrames = std::move(notes.moved);
    return file;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Equal strings match without touching the disk. Otherwise `equivalent` compares the files
    // themselves, and an error such as a missing file lands in `error` and counts as "not the
    // same".
    return a == b || std::filesystem::equivalent(a, b, error);
}

// Writes a table file back to the file it came from. A file that would lose other tables of
// the loaded file is not written over it.
PartSave writeTable(ObjectPart part, const Result<TableFile>& file, const TableOrigin& origin) {
    // Starts out as Written for the origin's file; each check below turns it into Failed with a
    // reason.
    PartSave save{part, PartSave::Outcome::Written, origin.fileName, {}};
    if (!file) {
        save.outcome = PartSave::Outcome::Failed;
        save.detail = file.reason();
        return save;
    }
    const MappingsSource* source = origin.source.get();
    // Refuses only when the write would go over the very file the tables were loaded from. The
    // same text written to another file may leave them out.
    if (!file->tablesLeftOut.empty() && source != nullptr && sameFile(origin.fileName, source->fileName)) {
        std::string names;
        // Joins the names with ", ": left-out tables A and B give "A, B".
        for (const std::string& name : file->tablesLeftOut) names += (names.empty() ? "" : ", ") + name;
        save.outcome = PartSave::Outcome::Failed;
        save.detail = "the file also holds " + names + ", which this form would leave out";
        return save;
    }
    const Result<WriteOutcome> written = writeFile(origin.fileName, file->bytes);
    if (!written) {
        save.outcome = PartSave::Outcome::Failed;
        save.detail = written.reason();
        return save;
    }
    // The writer's note, and the frames an edit had to move.
    save.detail = written->note;
    // Each moved-frame note goes on its own line after the writer's note.
    for (const std::string& note : movedFrameNotes(*file)) save.detail += (save.detail.empty() ? "" : "\n") + note;
    return save;
}

// Saves the mappings or the cue lists when they can go back to their file.
PartSave saveTable(SpriteObject& object, ObjectPart part) {
    const bool mappings = part == ObjectPart::Mappings;
    // The checks below run in order: Closed when the part is not loaded, NoFile when it has no
    // file, NotInPlace when the table does not span its whole file, then the shared-file refusal,
    // and only then the write.
    const TableOrigin origin = mappings ? object.origins().mappings : object.origins().cues;
    const bool present = mappings ? object.mappings().loaded() : object.dplc().loaded;
    if (!present) return PartSave{part, PartSave::Outcome::Closed, origin.fileName, {}};
    if (origin.fileName.empty()) return PartSave{part, PartSave::Outcome::NoFile, {}, {}};
    if (!origin.wholeFile) return PartSave{part, PartSave::Outcome::NotInPlace, origin.fileName, {}};
    // Each table is written from the text its own load read, so a file holding both would
    // get the other table back as it was loaded.
    const TableOrigin& other = mappings ? object.origins().cues : object.origins().mappings;
    // Both tables are checked against each other's file by name or by identity on disk, so two
    // paths to one file are also refused.
    if (!other.fileName.empty() && sameFile(origin.fileName, other.fileName)) {
        return PartSave{part, PartSave::Outcome::Failed, origin.fileName,
                        "the mappings and the cues came from this one file;\nsave them into files of their own"};
    }
    PartSave save = writeTable(part, mappings ? mappingsFileBytes(object, origin) : cuesFileBytes(object, origin), origin);
    // The part is marked saved only on Written, so a refused or failed write leaves it modified
    // and the next saveObject tries it again.
    if (save.outcome == PartSave::Outcome::Written) {
        if (mappings) {
            object.markMappingsSaved(origin);
        } else {
            object.markCuesSaved(origin);
        }
    }
    return save;
}

// The files of one art (the tile store, or one DPLC art) in tile order, and the tiles the
// art holds.
struct ArtGroup {
    // Sorted by each file's first tile, so neighbours in this list are neighbours in the art.
    std::vector<size_t> files;  // indices into the part's files
    // The art's own tile count, which closes the last file when that file names no count.
    int32_t tileCount = 0;
};

// Builds one group per art. The tile store gives a single group. DPLC art gives the art with no
// frame range first, then one group per ranged art, each collecting the files whose frames equal
// its range.
std::vector<ArtGroup> artGroups(const SpriteObject& object, ObjectPart part) {
    const bool store = part == ObjectPart::Tiles;
    const std::vector<ArtFile>& files = store ? object.origins().tiles : object.origins().dplcArt;
    // The leading nullopt is the art tied to no frame range; the tile store uses only this entry.
    std::vector<std::optional<FrameRange>> ranges{std::nullopt};
    if (!store) {
        for (const RangedArt& ranged : object.rangedArts()) ranges.emplace_back(ranged.frames);
    }
    std::vector<ArtGroup> groups;
    for (const std::optional<FrameRange>& range : ranges) {
        ArtGroup& group = groups.emplace_back();
        const TileArt* art = store ? nullptr : object.dplcArtOf(range);
        // A range with no DPLC art gets a count of 0, so a last file with no count gets an empty
        // span.
        group.tileCount = store ? object.tiles().tileCount : art != nullptr ? art->tileCount : 0;
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].frames == range) group.files.push_back(i);
        }
        // Ordering by first tile lets artSpan end a file at the next file's start, and lets
        // saveArt find the gaps in one pass.
        std::sort(group.files.begin(), group.files.end(),
                  [&](size_t a, size_t b) { return files[a].firstTile < files[b].firstTile; });
    }
    return groups;
}

// The tiles a file of its art gave: a count it names, else up to the next file or the end.
struct ArtSpan {
    int32_t first = 0;
    int32_t count = 0;
};
// `at` is a position within `group.files`, not an index into `files`.
ArtSpan artSpan(const std::vector<ArtFile>& files, const ArtGroup& group, size_t at) {
    const ArtFile& file = files[group.files[at]];
    // A non-negative count is taken as given, without checking it against the next file's start.
    if (file.tileCount >= 0) return ArtSpan{file.firstTile, file.tileCount};
    const int32_t end = at + 1 < group.files.size() ? files[group.files[at + 1]].firstTile : group.tileCount;
    // Example: files starting at 0 and 10 with no counts, in an art of 24 tiles, give spans {0,10}
    // and {10,14}. A file starting past the art's end gets count 0 through the max.
    return ArtSpan{file.firstTile, std::max(0, end - file.firstTile)};
}

bool writableArt(const ArtFile& file) {
    // Only a tile file (not a picture) that is its whole file from offset 0 and has a definite
    // format is rewritten; Auto gives encodeArt no format to write.
    return !file.picture && file.wholeFile && file.offset == 0 && file.format != TileFormat::Auto;
}

// Pushes one entry per file and per tile gap. The part is marked saved only if every file was
// written and no gap was found in any group.
void saveArt(SpriteObject& object, ObjectPart part, std::vector<PartSave>& out) {
    const std::vector<ArtFile>& files = part == ObjectPart::Tiles ? object.origins().tiles : object.origins().dplcArt;
    bool complete = true;
    for (const ArtGroup& group : artGroups(object, part)) {
        // Tiles no file gave: before the first file, between files, after the last.
        int32_t covered = 0;
        // `covered` is where the tiles reported so far end. Example: a single file starting at
        // tile 4 first reports tiles 0 to 3 as NoFile with count 4.
        auto gap = [&](int32_t upTo) {
            if (upTo > covered) {
                out.push_back(PartSave{part, PartSave::Outcome::NoFile, {}, {}, covered, upTo - covered});
                complete = false;
            }
        };
        for (size_t at = 0; at < group.files.size(); ++at) {
            const ArtFile& file = files[group.files[at]];
            const ArtSpan span = artSpan(files, group, at);
            gap(span.first);
            // The max keeps `covered` from moving back when a file with a given count ends before
            // an earlier file's end.
            covered = std::max(covered, span.first + span.count);
            if (!writableArt(file)) {
                out.push_back(PartSave{part, PartSave::Outcome::NotInPlace, file.fileName, {}, span.first, span.count});
                complete = false;
                continue;
            }
            const Result<std::vector<uint8_t>> bytes = artFileBytes(object, part, group.files[at]);
            const Result<WriteOutcome> written =
                bytes ? writeFile(file.fileName, *bytes) : Result<WriteOutcome>(fail(bytes.reason()));
            if (!written) {
                out.push_back(PartSave{part, PartSave::Outcome::Failed, file.fileName, written.reason(), span.first, span.count});
                complete = false;
                continue;
            }
            out.push_back(PartSave{part, PartSave::Outcome::Written, file.fileName, written->note, span.first, span.count});
        }
        // Tiles after the last file, up to the art's count, form the final gap.
        gap(group.tileCount);
    }
    if (complete) object.markSaved(part);
}

void savePalette(SpriteObject& object, std::vector<PartSave>& out) {
    const GenesisPalette& palette = object.palette();
    const std::vector<PaletteOrigin>& origins = object.origins().palette;
    bool complete = true;
    // Marks the entries any origin gave, whether or not it is written, so the scan below finds
    // only the entries no file holds.
    std::array<bool, GENESIS_COLORS> covered{};
    for (const PaletteOrigin& origin : origins) {
        for (int k = 0; k < origin.count; ++k) covered[static_cast<size_t>(origin.first + k)] = true;
        // Only colour-word files that are whole from offset 0 are rewritten; other origins are
        // reported as NotInPlace with their entry range.
        if (origin.kind != PaletteOrigin::Kind::Words || !origin.wholeFile || origin.offset != 0) {
            out.push_back(PartSave{ObjectPart::Palette, PartSave::Outcome::NotInPlace, origin.fileName, {}, origin.first,
                                   origin.count});
            complete = false;
            continue;
        }
        const Result<WriteOutcome> written = writeFile(origin.fileName, paletteFileBytes(palette, origin));
        if (!written) {
            out.push_back(PartSave{ObjectPart::Palette, PartSave::Outcome::Failed, origin.fileName, written.reason(),
                                   origin.first, origin.count});
            complete = false;
            continue;
        }
        out.push_back(PartSave{ObjectPart::Palette, PartSave::Outcome::Written, origin.fileName, written->note,
                               origin.first, origin.count});
    }
    // Palette lines with entries that came from no file and are no longer the black they
    // started as: a save cannot put them anywhere, so it names them (neighbouring lines as one).
    const PaletteEntry black{0, 0, 0, 255};
    std::optional<PartSave> unsaved;
    for (int line = 0; line < PALETTE_LINES; ++line) {
        int first = -1;
        int last = -1;
        bool changed = false;
        // Within one line, `first` and `last` bound the uncovered entries. `changed` is set when
        // any of them differs from opaque black. Covered entries between first and last still fall
        // inside the reported range.
        for (int entry = line * LINE_COLORS; entry < (line + 1) * LINE_COLORS; ++entry) {
            if (covered[static_cast<size_t>(entry)]) continue;
            if (first < 0) first = entry;
            last = entry;
            changed = changed || !(palette[static_cast<size_t>(entry)] == black);
        }
        if (!changed) continue;
        if (unsaved && unsaved->first + unsaved->count == first) {
            unsaved->count = last + 1 - unsaved->first;
            continue;
        }
        // A pending range that is not adjacent is flushed before the new one starts.
        if (unsaved) out.push_back(*unsaved);
        unsaved = PartSave{ObjectPart::Palette, PartSave::Outcome::NoFile, {}, {}, first, last + 1 - first};
    }
    // Any range left to report keeps the palette from being marked saved.
    if (unsaved) {
        out.push_back(*unsaved);
        complete = false;
    }
    if (complete) object.markSaved(ObjectPart::Palette);
}

}  // namespace

Result<LoadedMappings> mappingsFromBinary(std::span<const uint8_t> bytes, const std::string& fileName, int64_t offset,
                                          MappingFormat layout) {
    Result<ParsedMappings> parsed = parseMappings(bytes, offset, layout);
    if (!parsed) return fail(parsed.reason());
    LoadedMappings loaded;
    loaded.format = layout;
    // Frames and records pair up by index, and records come from the parsed source's entries.
    loaded.frames = storedFrames(parsed->frames, parsed->source->entries);
    loaded.origin = binaryOrigin(fileName, offset, parsed->coveredBytes, bytes.size(), layout, parsed->source);
    return loaded;
}

bool layoutReadsWholeFile(std::span<const uint8_t> bytes, MappingFormat layout) {
    const Result<ParsedMappings> parsed = parseMappings(bytes, 0, layout);
    // True only when a parse at offset 0 covers exactly the file's size; a failed parse gives
    // false.
    return parsed && static_cast<size_t>(parsed->coveredBytes) == bytes.size();
}

std::vector<MappingFormat> fittingLayouts(std::span<const uint8_t> bytes, int64_t offset) {
    std::vector<MappingFormat> whole;
    std::vector<MappingFormat> readable;
    for (MappingFormat layout : ALL_LAYOUTS) {
        const Result<ParsedMappings> parsed = parseMappings(bytes, offset, layout);
        if (parsed) readable.push_back(layout);
        if (parsed && offset == 0 && static_cast<size_t>(parsed->coveredBytes) == bytes.size()) whole.push_back(layout);
    }
    // Example: a file at offset 0 read whole only by S2 gives {S2}. At a nonzero offset no layout
    // can count as whole, so every layout that parses is returned, which may be none.
    return whole.empty() ? readable : whole;
}

namespace {

// The assembly source a table came from, as the object keeps it for faithful saves.
std::shared_ptr<MappingsSource> asmSource(AsmLoad& parsed, MappingFormat layout, const std::string& fileName) {
    auto source = std::make_shared<MappingsSource>();
    source->layout = layout;
    source->form = parsed.form;
    source->tableLabel = parsed.tableLabel;
    source->fileName = fileName;
    // The parsed source is moved into the shared AsmSource, so `parsed.source` must not be read
    // afterwards.
    source->assembly = std::make_shared<const AsmSource>(std::move(parsed.source));
    return source;
}

TableOrigin asmOrigin(const std::string& fileName, MappingFormat layout, const std::shared_ptr<MappingsSource>& source) {
    TableOrigin origin;
    origin.fileName = fileName;
    origin.wholeFile = true;  // the writer keeps every other table and line of the file
    origin.assembly = true;
    origin.layout = layout;
    origin.form = source->form;
    origin.tableLabel = source->tableLabel;
    origin.source = source;
    return origin;
}

void noteTables(const AsmLoad& parsed, AsmTables* tables) {
    // A null `tables` lets callers skip this reporting.
    if (tables == nullptr) return;
    tables->loaded = parsed.tableLabel;
    tables->all = parsed.tableLabels;
}

// Reads the source with the other files given, noting what a refusal or a load found.
Result<AsmLoad> readAsm(std::string_view text, AsmKind kind, MappingFormat version, std::string_view tableLabel,
                        AsmTables* tables, std::span<const AsmOtherFile> others) {
    std::vector<AsmOtherSource> views;
    for (const AsmOtherFile& other : others) views.push_back({other.fileName, other.text});
    AsmReadNotes notes;
    Result<AsmLoad> parsed = parseAsm(text, kind, formatNumber(version), tableLabel, views, &notes);
    // Warnings, labelElsewhere and writtenVersion are copied out before the result is checked, so
    // a refused load still reports them.
    if (tables != nullptr) {
        tables->warnings = std::move(notes.warnings);
        tables->labelElsewhere = std::move(notes.labelElsewhere);
        tables->writtenVersion = notes.writtenVersion;
    }
    return parsed;
}

}  // namespace

Result<LoadedMappings> mappingsFromAsm(std::string_view text, const std::string& fileName, MappingFormat layout,
                                       std::string_view tableLabel, AsmTables* tables,
                                       std::span<const AsmOtherFile> others) {
    Result<AsmLoad> parsed = readAsm(text, AsmKind::Mappings, layout, tableLabel, tables, others);
    if (!parsed) return fail(parsed.reason());
    LoadedMappings loaded;
    loaded.format = layout;
    // Records and frame labels are read at the same index. The first record that does not parse
    // stops the load with a reason naming its index and label.
    for (size_t i = 0; i < parsed->records.size(); ++i) {
        const Result<MappingsFileFrame> frame = parseRecord(parsed->records[i], layout);
        if (!frame) return fail("frame " + std::to_string(i) + " (" + parsed->frameLabels[i] + "): " + frame.reason());
        StoredFrame& stored = loaded.frames.emplace_back();
        stored.label = parsed->frameLabels[i];
        for (const Piece& piece : frame->pieces) stored.fragments.emplace_back().fields = piece;
    }
    // The frame count is checked only after every record has parsed, so an overlong table with a
    // bad record reports the bad record first.
    if (loaded.frames.size() > static_cast<size_t>(MAX_FRAMES)) {
        return fail("the table holds more than " + std::to_string(MAX_FRAMES) + " frames");
    }
    // The table list is noted only for a load that succeeded.
    noteTables(*parsed, tables);
    // An assembly origin is whole-file and points at the kept source, so a later save can rewrite
    // the file while keeping its other text.
    loaded.origin = asmOrigin(fileName, layout, asmSource(*parsed, layout, fileName));
    return loaded;
}

Result<LoadedDplc> cuesFromBinary(std::span<const uint8_t> bytes, const std::string& fileName, int64_t offset,
                                  MappingFormat version) {
    const Result<ParsedDplc> parsed = parseDplc(bytes, offset, version);
    if (!parsed) return fail(parsed.reason());
    LoadedDplc loaded;
    loaded.version = version;
    for (size_t i = 0; i < parsed->frames.size(); ++i) {
        // Binary cue lists carry no label, and take their source record from the parsed entries by
        // index.
        loaded.frames.push_back(StoredCues{parsed->frames[i], {}, parsed->source->entries[i]});
    }
    loaded.origin = binaryOrigin(fileName, offset, parsed->coveredBytes, bytes.size(), version, parsed->source);
    return loaded;
}

Result<LoadedDplc> cuesFromAsm(std::string_view text, const std::string& fileName, MappingFormat version,
                               std::string_view tableLabel, AsmTables* tables, std::span<const AsmOtherFile> others) {
    Result<AsmLoad> parsed = readAsm(text, AsmKind::Dplc, version, tableLabel, tables, others);
    if (!parsed) return fail(parsed.reason());
    LoadedDplc loaded;
    loaded.version = version;
    for (size_t i = 0; i < parsed->records.size(); ++i) {
        Result<DplcFrame> frame = parseDplcRecord(parsed->records[i], version);
        if (!frame) return fail("frame " + std::to_string(i) + " (" + parsed->frameLabels[i] + "): " + frame.reason());
        // Assembly cue lists keep their label and have no source record (-1).
        loaded.frames.push_back(StoredCues{std::move(*frame), parsed->frameLabels[i], -1});
    }
    noteTables(*parsed, tables);
    loaded.origin = asmOrigin(fileName, version, asmSource(*parsed, version, fileName));
    return loaded;
}

namespace {

// Reads a file and hands its bytes on; a failure's reason names the file.
template <class Parse>
auto fromFile(const std::string& fileName, Parse parse) -> decltype(parse(std::vector<uint8_t>{})) {
    Result<std::vector<uint8_t>> bytes = readFile(fileName);
    if (!bytes) return fail(bytes.reason());
    auto parsed = parse(*bytes);
    if (!parsed) return fail(fileName + ": " + parsed.reason());
    return parsed;
}

}  // namespace

Result<LoadedMappings> loadMappingsFile(const std::string& fileName, int64_t offset, MappingFormat layout) {
    return fromFile(fileName, [&](const std::vector<uint8_t>& b) { return mappingsFromBinary(b, fileName, offset, layout); });
}

Result<std::vector<AsmOtherFile>> readOtherFiles(std::span<const std::string> fileNames) {
    std::vector<AsmOtherFile> others;
    // The first file that cannot be read stops the whole read, so no partial list is returned.
    for (const std::string& name : fileNames) {
        Result<std::vector<uint8_t>> bytes = readFile(name);
        if (!bytes) return fail(bytes.reason());
        others.push_back({name, std::string(textOf(*bytes))});
    }
    return others;
}

Result<LoadedMappings> loadMappingsAsmFile(const std::string& fileName, MappingFormat layout, std::string_view tableLabel,
                                           std::span<const std::string> otherFiles, AsmTables* tables) {
    // The other files are read before the main file, so an unreadable one fails the load before
    // the table is parsed.
    const Result<std::vector<AsmOtherFile>> others = readOtherFiles(otherFiles);
    if (!others) return fail(others.reason());
    return fromFile(fileName, [&](const std::vector<uint8_t>& b) {
        return mappingsFromAsm(textOf(b), fileName, layout, tableLabel, tables, *others);
    });
}

Result<LoadedDplc> loadCuesFile(const std::string& fileName, int64_t offset, MappingFormat version) {
    return fromFile(fileName, [&](const std::vector<uint8_t>& b) { return cuesFromBinary(b, fileName, offset, version); });
}

Result<LoadedDplc> loadCuesAsmFile(const std::string& fileName, MappingFormat version, std::string_view tableLabel,
                                   std::span<const std::string> otherFiles, AsmTables* tables) {
    const Result<std::vector<AsmOtherFile>> others = readOtherFiles(otherFiles);
    if (!others) return fail(others.reason());
    return fromFile(fileName, [&](const std::vector<uint8_t>& b) {
        return cuesFromAsm(textOf(b), fileName, version, tableLabel, tables, *others);
    });
}

std::vector<std::string> movedFrameNotes(const TableFile& file) {
    std::vector<std::string> notes;
    for (const AsmWriteNotes::Moved& moved : file.movedFrames) {
        notes.push_back("frame " + std::to_string(moved.frame) + " (" + moved.was +
                        ") has no text of its own;\nit is written as the new block " + moved.label +
                        ", its entry repointed");
    }
    return notes;
}

std::string tableLabelHint(const std::string& fileName, AsmKind kind) {
    // Example: "art/Sonic.asm" for mappings gives "Map_Sonic". `dot > 0` keeps a name whose only
    // dot comes first whole, so ".asm" gives "Map_.asm".
    const size_t slash = fileName.find_last_of('/');
    std::string stem = fileName.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    return (kind == AsmKind::Mappings ? "Map_" : "DPLC_") + stem;
}

Result<TableFile> mappingsFileBytes(const SpriteObject& object, const TableOrigin& target) {
    const SpriteMappings& mappings = object.mappings();
    // The target's assembly flag picks text or binary output, whatever form the mappings were
    // loaded from.
    if (target.assembly) {
        const std::vector<AsmFrameOut> frames = asmFrames(mappings, target.layout);
        return asmFile(object.source().get(), frames, AsmKind::Mappings, target);
    }
    const std::vector<int32_t> records = mappingsSourceRecords(mappings);
    // The loaded source and each frame's source record go to the serializer along with the frames.
    auto bytes = serializeMappings(mappingsFileFrames(mappings), target.layout, object.source().get(), records);
    if (!bytes) {
        // Any serializer failure is reported as offsets beyond the layout's largest frame offset.
        return fail("in this format they need offsets\nabove " + std::to_string(largestFrameOffset(target.layout)));
    }
    return TableFile{std::move(*bytes), {}, {}};
}

Result<TableFile> cuesFileBytes(const SpriteObject& object, const TableOrigin& target) {
    const std::vector<StoredCues> lists = object.dplcLists();
    // Cue saves use the source kept in the cues origin, while mappings saves use
    // `object.source()`.
    const MappingsSource* source = object.origins().cues.source.get();
    if (target.assembly) {
        std::vector<AsmFrameOut> frames;
        for (const StoredCues& list : lists) {
            AsmFrameOut& out = frames.emplace_back();
            // Each list is labelled by its own label, else by its source record ("record 2"), else
            // left empty.
            out.label = !list.label.empty()       ? list.label
                        : list.sourceRecord >= 0 ? "record " + std::to_string(list.sourceRecord)
                                                 : std::string();
            out.record = encodeDplcRecord(list.cues, target.layout);
        }
        return asmFile(source, frames, AsmKind::Dplc, target);
    }
    std::vector<DplcFrame> frames;
    std::vector<int32_t> records;
    for (const StoredCues& list : lists) {
        frames.push_back(list.cues);
        records.push_back(list.sourceRecord);
    }
    auto bytes = serializeDplc(frames, target.layout, source, records);
    if (!bytes) {
        return fail("in this version they need offsets\nabove " +
                    std::to_string(largestOffset(dplcRecordFormat(target.layout))));
    }
    return TableFile{std::move(*bytes), {}, {}};
}

std::vector<NarrowedPiece> narrowedXs(const SpriteMappings& mappings) {
    std::vector<NarrowedPiece> pieces;
    // Both loops stop at the stored counts and at MAX_FRAMES or MAX_FRAGMENTS, and they skip
    // frames that are disabled or not in use.
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled || !frame.inUse()) continue;
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const int16_t x = frame.fragments[static_cast<size_t>(k)].x;
            // The saved value is the low byte read as signed: an x of 200 saves as -56, and -129
            // saves as 127.
            if (x < -128 || x > 127) pieces.push_back(NarrowedPiece{i, k, x, static_cast<int8_t>(static_cast<uint8_t>(x))});
        }
    }
    return pieces;
}

std::vector<NarrowedPiece> lostShapeBits(const SpriteMappings& mappings) {
    std::vector<NarrowedPiece> pieces;
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled || !frame.inUse()) continue;
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const uint8_t shape = frame.fragments[static_cast<size_t>(k)].shape;
            // A shape with bits above LARGEST_SHAPE is recorded with those bits masked off, which
            // is what the file receives.
            if (shape > LARGEST_SHAPE) pieces.push_back(NarrowedPiece{i, k, shape, shape & LARGEST_SHAPE});
        }
    }
    return pieces;
}

ArtFile artFileOf(const std::string& fileName, int64_t offset, const ImportedTiles& tiles, size_t fileSize) {
    ArtFile file;
    file.fileName = fileName;
    file.format = tiles.format;
    file.offset = offset;
    const bool everyTile = tiles.available == tiles.count;
    // Compressed formats are not checked for trailing bytes; a raw file must hold a whole number
    // of TILE_BYTES tiles.
    const bool noTail = tiles.format != TileFormat::Raw || fileSize % TILE_BYTES == 0;
    // An import of zero tiles never counts as whole, so it is never written back.
    file.wholeFile = offset == 0 && everyTile && noTail && tiles.count > 0;
    return file;
}

Result<ArtWrite> loadArtFile(const std::string& fileName, int64_t offset, TileFormat format, int32_t maxTiles) {
    Result<std::vector<uint8_t>> bytes = readFile(fileName);
    if (!bytes) return fail(bytes.reason());
    Result<ImportedTiles> tiles = importTiles(*bytes, offset, format, maxTiles);
    if (!tiles) return fail(fileName + ": " + tiles.reason());
    ArtWrite write;
    write.tileCount = tiles->count;
    // One load gives one art file covering the tiles it read.
    write.files = std::vector<ArtFile>{artFileOf(fileName, offset, *tiles, bytes->size())};
    write.bytes = std::move(tiles->bytes);
    return write;
}

std::vector<uint8_t> encodeArt(std::span<const uint8_t> tiles, TileFormat format, bool best) {
    switch (format) {
    case TileFormat::Nemesis: return best ? nemesisCompressBest(tiles) : nemesisCompress(tiles);
    case TileFormat::Kosinski: return kosinskiCompress(tiles);
    case TileFormat::KosinskiModuled: return kosinskiModuledCompress(tiles);
    case TileFormat::Auto:
    case TileFormat::Raw: break;
    }
    // Raw and Auto both copy the tiles unchanged.
    return std::vector<uint8_t>(tiles.begin(), tiles.end());
}

Result<std::vector<uint8_t>> artFileBytes(const SpriteObject& object, ObjectPart part, size_t index) {
    const bool store = part == ObjectPart::Tiles;
    const std::vector<ArtFile>& files = store ? object.origins().tiles : object.origins().dplcArt;
    if (index >= files.size()) return fail("no such art file");
    const ArtFile& file = files[index];
    const TileArt* art = store ? nullptr : object.dplcArtOf(file.frames);
    if (!store && art == nullptr) return fail("no such art");
    ArtGroup group;
    group.tileCount = store ? object.tiles().tileCount : art->tileCount;
    // The group is rebuilt the same way artGroups builds it, so the span here matches the span
    // saveArt reports for this file.
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].frames == file.frames) group.files.push_back(i);
    }
    std::sort(group.files.begin(), group.files.end(), [&](size_t a, size_t b) { return files[a].firstTile < files[b].firstTile; });
    // `index` is always present, since the group collected every file with the same frames, this
    // one included.
    const size_t at = static_cast<size_t>(std::find(group.files.begin(), group.files.end(), index) - group.files.begin());
    const ArtSpan span = artSpan(files, group, at);
    std::vector<uint8_t> tiles;
    if (store) {
        // Tile numbers of the store wrap at 2048: tiles past it were never kept apart.
        if (span.first + span.count > BANK_TILES) {
            return fail("the tile store keeps " + std::to_string(BANK_TILES) + " of its " +
                        std::to_string(group.tileCount) + " tiles");
        }
        tiles = encodeTiles(object.tiles(), span.count, span.first);
    } else {
        const std::vector<uint8_t>& bytes = art->bytes;
        const size_t from = static_cast<size_t>(span.first) * TILE_BYTES;
        // The slice is clamped to the art's bytes. A span reaching past them yields fewer tiles,
        // and a span starting past them yields none.
        const size_t to = std::min(bytes.size(), from + static_cast<size_t>(span.count) * TILE_BYTES);
        if (from < to) tiles.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
    }
    std::vector<uint8_t> encoded = encodeArt(tiles, file.format);
    // Empty output from non-empty tiles is encodeArt's sign that the format cannot hold them.
    if (encoded.empty() && !tiles.empty()) {
        return fail(std::string("too many tiles for ") + tileFormatName(file.format) + " data");
    }
    return encoded;
}

std::vector<PaletteEntry> colorsOfWords(std::span<const uint16_t> words) {
    std::vector<PaletteEntry> colors;
    colors.reserve(words.size());
    for (const uint16_t word : words) {
        const Rgb c = colorWordToRgb(word);
        // Every converted colour is fully opaque (alpha 255).
        colors.push_back(PaletteEntry{c.red, c.green, c.blue, 255});
    }
    return colors;
}

std::vector<uint8_t> paletteFileBytes(const GenesisPalette& palette, const PaletteOrigin& origin) {
    return encodeColorWords(palette, origin.first, origin.count);
}

std::vector<PartSave> saveObject(SpriteObject& object) {
    std::vector<PartSave> saves;
    // Parts are visited in ALL_OBJECT_PARTS order, and parts with no unsaved change add no entry
    // at all.
    for (ObjectPart part : ALL_OBJECT_PARTS) {
        if (!object.modified(part)) continue;
        switch (part) {
        case ObjectPart::Mappings:
        case ObjectPart::Cues:
            saves.push_back(saveTable(object, part));
            break;
        case ObjectPart::Tiles:
        case ObjectPart::DplcArt:
            saveArt(object, part, saves);
            break;
        case ObjectPart::Palette:
            savePalette(object, saves);
            break;
        }
    }
    return saves;
}
