/*
 * Moves between pictures and mapping frames. transparent sets the colour key that imports use.
 * import_sprite cuts a picture into pieces and tiles and adds them as a new frame in one undo
 * step. export_frame and export_sheet draw frames into indexed images and write them as picture
 * files. Drawing goes through FrameDrawer, which uses the tile store or, for DPLC frames with art,
 * a scratch bank filled by the frame's cues. Exported pictures use pictureColours: the display
 * palette with the object's colours in its first entries.
 */
#include "commands/sprite_image_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_files.h"
#include "imagefiles/picture_file.h"
#include "commands/mapping_messages.h"
#include "commands/pattern_command.h"
#include "formats/tile_files.h"
#include "render/cue_loader.h"
#include "render/sprite_renderer.h"
#include "sprites/sprite_cutter.h"

namespace {

constexpr int MAX_EXPORT_SCALE = 8;
constexpr int DEFAULT_SHEET_COLUMNS = 8;
constexpr int SHEET_PADDING = 4;       // pixels around each frame of a sheet
constexpr int SHEET_TEXT_COLOR = 64;   // the frame numbers' entry, after the 64 Genesis colours
constexpr PaletteEntry SHEET_TEXT_GREY{128, 128, 128, 255};  // readable on light and dark viewers

// Only one to three decimal digits with a value of 0-255 are accepted. "256", "-1", "0x10" and an
// empty word fail, and value is left unchanged on failure.
bool parseColourValue(std::optional<std::string_view> word, uint8_t& value) {
    if (!word || word->empty() || word->size() > 3) return false;
    int v = 0;
    for (const char c : *word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    value = static_cast<uint8_t>(v);
    return true;
}

// The box around every piece of a frame, the origin at (0, 0); nothing for a frame not in use.
std::optional<FragmentBox> frameBounds(const SpriteMappings& mappings, int frame) {
    const MappingFrame& f = mappings.frames[static_cast<size_t>(frame)];
    if (!f.inUse()) return std::nullopt;
    // A zero offset makes every box relative to the frame's origin.
    const RenderSettings atZero{0, 0, 0};
    std::optional<FragmentBox> bounds;
    // At most MAX_FRAGMENTS pieces are counted. A frame in use with no pieces gives nothing.
    for (int k = 0; k < std::min<int>(f.fragmentCount, MAX_FRAGMENTS); ++k) {
        const MappingFragment& piece = f.fragments[static_cast<size_t>(k)];
        const FragmentBox box = fragmentBox(piece.x, piece.y, piece.shape, atZero);
        // The first box starts the union and each later box widens it.
        if (!bounds) {
            bounds = box;
        } else {
            bounds->left = std::min(bounds->left, box.left);
            bounds->top = std::min(bounds->top, box.top);
            bounds->right = std::max(bounds->right, box.right);
            bounds->bottom = std::max(bounds->bottom, box.bottom);
        }
    }
    return bounds;
}

// Draws frames as the game does: from the tile store, or with cues loaded from video memory
// filled by each frame's cues out of its DPLC art.
class FrameDrawer {
public:
    explicit FrameDrawer(const SpriteObject& object) : object_(object) {}
    // Frame `frame` with its origin at (x, y) of the target.
    void draw(int frame, IndexedImage& target, int32_t x, int32_t y) {
        const PatternBank* bank = &object_.tiles();
        const TileArt& art = object_.artOfFrame(frame);
        // The DPLC path is used only when the frame's art has tiles. Otherwise the tile store is
        // drawn.
        if (object_.dplc().loaded && art.tileCount > 0) {
            // The scratch image is created once for each drawer and cleared on every draw, so
            // tiles loaded for one frame never show in the next.
            if (scratch_.image.empty()) scratch_.image.create(BANK_WIDTH, BANK_HEIGHT);
            scratch_.image.fill(0);
            scratch_.tileCount = loadCuedTiles(scratch_, art.bytes, object_.mappings().frames[static_cast<size_t>(frame)].cues);
            bank = &scratch_;
        }
        drawMappingFrame(object_.mappings(), *bank, frame, target, 0, 0, RenderSettings{x, y, 0});
    }

private:
    const SpriteObject& object_;
    PatternBank scratch_;
};

IndexedImage scaledUp(const IndexedImage& image, int scale) {
    // A scale of 1 returns a copy of the image unchanged.
    if (scale == 1) return image;
    IndexedImage big;
    // If the larger image cannot be created, the empty image is returned.
    if (!big.create(image.width * scale, image.height * scale)) return big;
    for (int32_t y = 0; y < big.height; ++y) {
        // This is nearest-neighbour scaling: each source pixel becomes a scale x scale block. For
        // example, at scale 3, pixel (7, 4) reads source (2, 1).
        for (int32_t x = 0; x < big.width; ++x) big.setPixel(x, y, image.pixel(x / scale, y / scale));
    }
    return big;
}

bool fitsPicture(int64_t width, int64_t height) {
    // Both sides must be within BMP_MAX_DIMENSION and the area within MAX_IMAGE_PIXELS. Callers
    // pass sizes already multiplied in 64 bits.
    return width >= 1 && height >= 1 && width <= BMP_MAX_DIMENSION && height <= BMP_MAX_DIMENSION &&
           width * height <= MAX_IMAGE_PIXELS;
}

std::string sizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

bool writePicture(Console& console, const std::string& fileName, const IndexedImage& image, const Palette& palette,
                  int pngEntries) {
    // The BMP mode is GenesisColours, and pngEntries is passed through in PictureColours.
    const std::vector<uint8_t> bytes =
        encodePicture(fileName, image, palette, PictureColours{BmpPaletteMode::GenesisColours, pngEntries, 0});
    // An empty encoding is reported, and no file is written.
    if (bytes.empty()) {
        console.printFailure("error:\nthe picture cannot be encoded.\n\n");
        return false;
    }
    return writeFileReporting(console, fileName, bytes);
}

// The cue list that loads `count` tiles from art tile `first` on, 16 at a time.
std::vector<DplcEntry> cueRuns(int32_t first, int32_t count) {
    std::vector<DplcEntry> cues;
    // Each cue loads up to DPLC_MAX_TILES tiles. For example, with runs of 16, first 10 and count
    // 35 give (16 from 10), (16 from 26) and (3 from 42).
    for (int32_t k = 0; k < count; k += DPLC_MAX_TILES) {
        cues.push_back(DplcEntry{static_cast<uint8_t>(std::min(DPLC_MAX_TILES, count - k)), static_cast<uint16_t>(first + k)});
    }
    return cues;
}

// How many tiles cues of 16-tile runs can still load from the art's end.
int32_t dplcRoom(int32_t artTiles) {
    // If the art already reaches past DPLC_MAX_OFFSET, no cue can start at its end.
    if (artTiles > DPLC_MAX_OFFSET) return 0;
    // Runs start at artTiles, then every DPLC_MAX_TILES, up to DPLC_MAX_OFFSET. That allows
    // (DPLC_MAX_OFFSET - artTiles) / DPLC_MAX_TILES + 1 runs of up to DPLC_MAX_TILES tiles each.
    // The result is then capped by the art's remaining size.
    return std::min(DPLC_MAX_ART_TILES - artTiles, (DPLC_MAX_OFFSET - artTiles) / DPLC_MAX_TILES * DPLC_MAX_TILES + DPLC_MAX_TILES);
}

// The display's colours with the object's 64 in front: what a picture of its frames shows.
Palette pictureColours(const SpriteObject& object, const DisplayFrame& display) {
    Palette palette = display.palette;
    // The object's colours overwrite the display's palette from entry 0; later entries keep the
    // display's colours.
    std::copy(object.palette().begin(), object.palette().end(), palette.begin());
    return palette;
}

std::string lineList(const std::vector<int>& lines) {
    std::string text;
    // For example, {0, 2} gives "0, 2".
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

}  // namespace

void transparentCommand(std::optional<Rgb>& colorKey, CommandArgs& args, Console& console) {
    // "off" counts only as the sole argument.
    if (args.count() == 2 && args.arg(1) == std::optional<std::string_view>("off")) {
        colorKey.reset();
        console.print("imports take index 0 of indexed images\nand alpha of truecolour ones as transparent.\n\n");
        return;
    }
    Rgb key;
    // Exactly three values, each 0-255, are needed; anything else prints the usage and leaves the
    // key as it was.
    if (args.count() != 4 || !parseColourValue(args.arg(1), key.red) || !parseColourValue(args.arg(2), key.green) ||
        !parseColourValue(args.arg(3), key.blue)) {
        console.printFailure("use:\ntransparent [red green blue] (0-255) or\ntransparent off.\n\n");
        return;
    }
    colorKey = key;
    console.printf("imports take colour %d %d %d as transparent.\n\n", key.red, key.green, key.blue);
}

void importSpriteCommand(SpriteObject& object, const std::optional<Rgb>& colorKey, CommandArgs& args, Console& console) {
    // Either a file name alone or a file name with both x and y is accepted; an x without a y is
    // rejected.
    if (args.count() < 2 || args.count() == 3) {
        console.printFailure("use:\nimport_sprite [filename.png] x y.\n\n");
        return;
    }
    // The frame limit is checked before the file is read; addFrame refuses it as well.
    if (object.mappings().loaded() && object.mappings().frameCount >= MAX_FRAMES) {
        console.printFailure("cannot add a frame!\nthe mappings already hold 256 frames.\n\n");
        return;
    }
    std::optional<int32_t> x;
    std::optional<int32_t> y;
    if (args.count() >= 4) {
        x = numberArgument(args, 2, "import_sprite [filename.png] x y.", console);
        if (!x) return;
        y = numberArgument(args, 3, "import_sprite [filename.png] x y.", console);
        if (!y) return;
    }
    // The name ends at the first space because x and y may follow it.
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<std::vector<uint8_t>> bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    Result<PatternImage> picture = patternImage(*bytes, object.palette(), colorKey);
    if (!picture) {
        printFileError(console, fileName + ": " + picture.reason());
        return;
    }
    // Pixels of an entry the file makes fully transparent are left out like colour 0.
    for (uint8_t& p : picture->image.pixels) {
        // A pixel whose entry has zero alpha becomes the first entry of its palette line (p - p %
        // LINE_COLORS), which the cut treats as transparent.
        if (p < picture->alpha.size() && picture->alpha[p] == 0) p = static_cast<uint8_t>(p - p % LINE_COLORS);
    }
    const IndexedImage& image = picture->image;
    // Without x and y, the origin is the image centre. For example, 48 x 32 gives (24, 16).
    const int32_t originX = x.value_or(image.width / 2);
    const int32_t originY = y.value_or(image.height / 2);
    Result<SpriteCut> cut = cutSprite(image, originX, originY);
    if (!cut) {
        printFileError(console, fileName + ": " + cut.reason());
        return;
    }
    // A picture with no opaque pixels yields no pieces and adds nothing.
    if (cut->pieces.empty()) {
        printFileError(console, fileName + " has no opaque pixels");
        return;
    }

    // Where the new tiles go, and the frame's pieces numbering them there.
    const auto tileCount = static_cast<int32_t>(cut->tiles.size());
    std::vector<uint8_t> tileBytes;
    // The tiles are joined in cut order, so each piece's tile number indexes into this block.
    for (const auto& tile : cut->tiles) tileBytes.insert(tileBytes.end(), tile.begin(), tile.end());
    const bool toArt = object.dplc().loaded;
    ObjectChange with;
    StoredFrame frame;
    int32_t pieceBase = 0;
    int32_t firstTile = 0;
    // The new frame takes the number after the current one; with no mappings loaded it is frame 0.
    const int32_t frameNumber = object.mappings().loaded() ? object.mappings().currentFrame + 1 : 0;
    if (toArt) {
        // The tiles go to the end of the art the new frame's cues read.
        std::optional<FrameRange> range;
        // The search runs from the last ranged art backwards, so the last one whose frames contain
        // the number supplies the range.
        for (auto it = object.rangedArts().rbegin(); it != object.rangedArts().rend() && !range; ++it) {
            if (it->frames.contains(frameNumber)) range = it->frames;
        }
        const int32_t artTiles = object.artOfFrame(frameNumber).tileCount;
        const int32_t room = dplcRoom(artTiles);
        // A sprite that does not fit is refused whole; no tiles are added.
        if (tileCount > room) {
            console.printFailure("error:\nthe sprite needs " + std::to_string(tileCount) +
                                 " new tiles;\nthe dplc art has room for " + std::to_string(room) + ".\n\n");
            return;
        }
        // The new tiles start at the art's current end. pieceBase stays 0 because piece tiles
        // count the tiles in the order the cues load them.
        firstTile = artTiles;
        with.dplcArt = ArtWrite{artTiles, std::move(tileBytes), artTiles + tileCount, std::nullopt, range};
        frame.cues.cues = cueRuns(firstTile, tileCount);
    } else {
        const int32_t stored = object.tiles().tileCount;
        // Clamping keeps an out-of-range stored count within 0 to BANK_TILES.
        const int32_t used = std::clamp(stored, 0, BANK_TILES);
        if (tileCount > BANK_TILES - used) {
            console.printFailure("error:\nthe sprite needs " + std::to_string(tileCount) +
                                 " new tiles;\nthe tile store has room for " + std::to_string(BANK_TILES - used) + ".\n\n");
            return;
        }
        pieceBase = used;
        firstTile = used;
        // In the store, piece tiles are shifted by the tiles already there. For example, with 40
        // stored, piece tile 0 becomes 40.
        with.tiles = ArtWrite{used, std::move(tileBytes), used + tileCount, std::nullopt};
    }
    for (const Piece& piece : cut->pieces) {
        StoredFragment& fragment = frame.fragments.emplace_back();
        fragment.fields = piece;
        fragment.fields.setTile(piece.tile() + pieceBase);
    }
    // An indexed picture's colours go into the palette lines it uses.
    GenesisPalette palette = object.palette();
    // takeImageColours changes a copy of the palette. The whole palette is written only when it
    // reports lines that took colours.
    const std::vector<int> lines = takeImageColours(*picture, palette);
    if (!lines.empty()) {
        PaletteWrite& colours = with.palette.emplace();
        colours.colors.assign(palette.begin(), palette.end());
    }

    with.what = "imported " + fileName + " as frame " + std::to_string(frameNumber);
    // A refusal of ArtRange prints the object's own message. Any other refusal is reported as the
    // frame limit.
    const EditRefusal refusal = object.addFrame(std::move(frame), std::move(with));
    if (refusal == EditRefusal::ArtRange) {
        console.printFailure(object.takeRefusal().value_or(""));
        return;
    }
    if (refusal != EditRefusal::None) {
        console.printFailure("cannot add a frame!\nthe mappings already hold 256 frames.\n\n");
        return;
    }
    if (!lines.empty()) {
        console.print(std::string(lines.size() == 1 ? "palette line " : "palette lines ") + lineList(lines) +
                      " took the image's colours.\n");
    }
    if (picture->moved > 0) {
        console.printfWarning("warning: %lld pixels had no exact colour in the\npalette and took the nearest one.\n",
                       static_cast<long long>(picture->moved));
    }
    // The frame number printed is currentFrame as it stands after addFrame.
    console.printf("imported %s as frame %d:\n%d pieces, %d new tiles from %s tile %d.\n\n", fileName.c_str(),
                   object.mappings().currentFrame, static_cast<int>(cut->pieces.size()), tileCount,
                   toArt ? "dplc art" : "store", firstTile);
}

void exportFrameCommand(const SpriteObject& object, const DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nexport_frame [filename.png] scale.\n\n");
        return;
    }
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    // Without a third argument the scale is 1.
    std::optional<int32_t> scaleWord = 1;
    if (args.count() >= 3) scaleWord = numberArgument(args, 2, "export_frame [filename.png] scale.", console);
    if (!scaleWord) return;
    const int scale = *scaleWord;
    if (scale < 1 || scale > MAX_EXPORT_SCALE) {
        console.printFailure("error:\nthe scale must be 1 to " + std::to_string(MAX_EXPORT_SCALE) + ".\n\n");
        return;
    }
    // The stored selection is clamped into the frame range before use.
    const int frame = std::clamp<int>(mappings.currentFrame, 0, mappings.frameCount - 1);
    if (mappings.frames[static_cast<size_t>(frame)].disabled) {
        console.printFailure("error:\nframe " + std::to_string(frame) + " is disabled.\n\n");
        return;
    }
    const FragmentBox box = *frameBounds(mappings, frame);
    // Both sides include their edge pixels. For example, left -16 and right 15 give a width of 32.
    const int64_t width = int64_t{box.right} - box.left + 1;
    const int64_t height = int64_t{box.bottom} - box.top + 1;
    // The scaled size is checked before anything is drawn or encoded.
    if (!fitsPicture(width * scale, height * scale)) {
        console.printFailure("error:\nthe picture would be " + sizeText(width * scale, height * scale) +
                             " pixels;\ntoo large for a picture file.\n\n");
        return;
    }
    // The frame is drawn at scale 1 with its origin moved by -left and -top, which puts the box's
    // corner at (0, 0). The image is scaled only when written.
    IndexedImage picture(static_cast<int32_t>(width), static_cast<int32_t>(height));
    picture.fill(0);
    FrameDrawer drawer(object);
    drawer.draw(frame, picture, -box.left, -box.top);
    const std::string fileName = fileNameToFirstSpace(args);
    if (!writePicture(console, fileName, scaledUp(picture, scale), pictureColours(object, display), GENESIS_COLORS)) return;
    console.printf("frame %d saved into %s (%s).\n\n", frame, fileName.c_str(),
                   sizeText(width * scale, height * scale).c_str());
}

void exportSheetCommand(const SpriteObject& object, const DisplayFrame& display, const Font* font, CommandArgs& args,
                        Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nexport_sheet [filename.png] columns.\n\n");
        return;
    }
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    std::optional<int32_t> columnsWord = DEFAULT_SHEET_COLUMNS;
    if (args.count() >= 3) columnsWord = numberArgument(args, 2, "export_sheet [filename.png] columns.", console);
    if (!columnsWord) return;
    const int columnsWanted = *columnsWord;
    if (columnsWanted < 1 || columnsWanted > MAX_FRAMES) {
        console.printFailure("error:\nthe columns must be 1 to " + std::to_string(MAX_FRAMES) + ".\n\n");
        return;
    }
    // One cell size for all: the box around every frame's pieces, origins at one place.
    const int frames = mappings.frameCount;
    // Frame 0's box seeds the union, which assumes frame 0 is in use. The loop then widens it by
    // every frame in use and finds the widest label.
    FragmentBox all = *frameBounds(mappings, 0);
    int64_t numberWidth = 0;
    for (int f = 0; f < frames; ++f) {
        if (const auto box = frameBounds(mappings, f)) {
            all.left = std::min(all.left, box->left);
            all.top = std::min(all.top, box->top);
            all.right = std::max(all.right, box->right);
            all.bottom = std::max(all.bottom, box->bottom);
        }
        if (font) numberWidth = std::max<int64_t>(numberWidth, font->textWidth(std::to_string(f)));
    }
    const int64_t spriteWidth = int64_t{all.right} - all.left + 1;
    const int64_t spriteHeight = int64_t{all.bottom} - all.top + 1;
    const int64_t textHeight = font ? font->lineHeight : 0;
    // A cell is the wider of the sprite and its label, plus padding on both sides. Its height adds
    // padding above the sprite, between the sprite and the label, and below the label. For
    // example, a 48 x 40 sprite, a 12-pixel label and 8-pixel text give a 56 x 60 cell.
    const int64_t cellWidth = std::max(spriteWidth, numberWidth) + 2 * SHEET_PADDING;
    const int64_t cellHeight = spriteHeight + textHeight + 3 * SHEET_PADDING;
    // There are never more columns than frames, and rows round up. For example, 10 frames in 4
    // columns need 3 rows.
    const int columns = std::min(columnsWanted, frames);
    const int rows = (frames + columns - 1) / columns;
    if (!fitsPicture(cellWidth * columns, cellHeight * rows)) {
        console.printFailure("error:\nthe sheet would be " + sizeText(cellWidth * columns, cellHeight * rows) +
                             " pixels;\ntoo large for a picture file.\n\n");
        return;
    }
    IndexedImage sheet(static_cast<int32_t>(cellWidth * columns), static_cast<int32_t>(cellHeight * rows));
    sheet.fill(0);
    FrameDrawer drawer(object);
    for (int f = 0; f < frames; ++f) {
        const auto cellX = static_cast<int32_t>(cellWidth * (f % columns));
        const auto cellY = static_cast<int32_t>(cellHeight * (f / columns));
        // The shared sprite box is centred across the cell and starts one padding below the cell's
        // top. Each frame's origin lands at the same place in its cell.
        const auto spriteLeft = static_cast<int32_t>(cellX + (cellWidth - spriteWidth) / 2);
        drawer.draw(f, sheet, spriteLeft - all.left, cellY + SHEET_PADDING - all.top);
        if (font) {
            const std::string number = std::to_string(f);
            // The label is centred across the cell, one padding below the sprite box.
            font->drawText(sheet, static_cast<int32_t>(cellX + (cellWidth - font->textWidth(number)) / 2),
                           static_cast<int32_t>(cellY + 2 * SHEET_PADDING + spriteHeight), number, SHEET_TEXT_COLOR);
        }
    }
    Palette palette = pictureColours(object, display);
    // Entry 64 is made grey for the labels. GENESIS_COLORS + 1 entries passed below include it.
    palette[SHEET_TEXT_COLOR] = SHEET_TEXT_GREY;
    const std::string fileName = fileNameToFirstSpace(args);
    if (!writePicture(console, fileName, sheet, palette, GENESIS_COLORS + 1)) return;
    console.printf("%d frames saved into %s (%s).\n\n", frames, fileName.c_str(),
                   sizeText(sheet.width, sheet.height).c_str());
}
