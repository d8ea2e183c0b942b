// Builds the images that Spritefold carries inside itself and writes them, GIF-encoded,
// as C++ data. Run it from the project root after changing the artwork:
//
//   g++ -std=c++20 -O2 -o /tmp/make_builtin_images tools/make_builtin_images.cpp tools/gif_encoder.cpp
//   /tmp/make_builtin_images assets src/imagefiles/builtin_images_data.cpp [gif-folder]
//
// With a third argument the six GIF files are also written to that folder for viewing.
// The font glyphs come from assets/small_font.txt; everything else is drawn below.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gif_encoder.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using Glyph = std::array<std::array<bool, 8>, 8>;  // [row][column]

constexpr int FIRST_CODE = 32;
constexpr int GLYPH_COUNT = 95;  // codes 32 to 126

struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> pixels;
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(static_cast<size_t>(w * h), fill) {}
    void set(int x, int y, uint8_t index) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y * width + x)] = index;
    }
    uint8_t get(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    void fillRect(int left, int top, int right, int bottom, uint8_t index) {  // corners included
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) set(x, y, index);
    }
    void outline(int left, int top, int right, int bottom, uint8_t index) {
        for (int x = left; x <= right; ++x) { set(x, top, index); set(x, bottom, index); }
        for (int y = top; y <= bottom; ++y) { set(left, y, index); set(right, y, index); }
    }
    // Two pixels on, two off, walking around the box, like a marching selection.
    void dashedOutline(int left, int top, int right, int bottom, uint8_t index) {
        int step = 0;
        auto dot = [&](int x, int y) { if ((step++ & 3) < 2) set(x, y, index); };
        for (int x = left; x < right; ++x) dot(x, top);
        for (int y = top; y < bottom; ++y) dot(right, y);
        for (int x = right; x > left; --x) dot(x, bottom);
        for (int y = bottom; y > top; --y) dot(left, y);
    }
};

// ---- font -------------------------------------------------------------------------------

bool readFont(const std::string& path, std::array<Glyph, GLYPH_COUNT>& glyphs) {
    std::ifstream in(path);
    if (!in) { std::cerr << "cannot open " << path << "\n"; return false; }
    std::array<bool, GLYPH_COUNT> seen{};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        int code = 0;
        if (std::sscanf(line.c_str(), "code %d", &code) != 1 || code < FIRST_CODE || code >= FIRST_CODE + GLYPH_COUNT) {
            std::cerr << path << ":" << lineNo << ": expected \"code N\" with N from 32 to 126\n";
            return false;
        }
        Glyph& glyph = glyphs[static_cast<size_t>(code - FIRST_CODE)];
        for (int row = 0; row < 8; ++row) {
            ++lineNo;
            if (!std::getline(in, line) || line.size() != 8 || line.find_first_not_of("#.") != std::string::npos) {
                std::cerr << path << ":" << lineNo << ": expected eight '#' or '.'\n";
                return false;
            }
            for (int col = 0; col < 8; ++col) glyph[static_cast<size_t>(row)][static_cast<size_t>(col)] = line[static_cast<size_t>(col)] == '#';
        }
        seen[static_cast<size_t>(code - FIRST_CODE)] = true;
    }
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        if (!seen[static_cast<size_t>(i)]) { std::cerr << path << ": no glyph for code " << FIRST_CODE + i << "\n"; return false; }
    }
    return true;
}

// Box of code 32 + i on the sheet: 14 x 8 on a grid of 9 a row; drawing trims 3 columns
// from each side, so the glyph's 8 columns start 3 pixels into the box.
int boxLeft(int i) { return 14 * (i % 9); }
int boxTop(int i) { return 9 * (i / 9); }

GifPicture fontSheet(const std::array<Glyph, GLYPH_COUNT>& glyphs) {
    Canvas sheet(128, 128, 1);  // index 1: transparent, index 0: glyph pixels
    for (int i = 0; i < GLYPH_COUNT; ++i)
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyphs[static_cast<size_t>(i)][static_cast<size_t>(row)][static_cast<size_t>(col)])
                    sheet.set(boxLeft(i) + 3 + col, boxTop(i) + row, 0);
    return GifPicture{sheet.width, sheet.height, sheet.pixels, {Rgb{255, 255, 255}, Rgb{0, 0, 0}}, 1};
}

std::vector<uint8_t> glyphTable() {
    std::vector<uint8_t> table;
    auto put = [&](int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) table.push_back(static_cast<uint8_t>(u >> (8 * b)));
    };
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        put(boxLeft(i));
        put(boxTop(i));
        put(boxLeft(i) + 14);
        put(boxTop(i) + 8);
    }
    return table;
}

// ---- colour tables -----------------------------------------------------------------------

// The interface colours every overlay image carries, so that decoding the grid leaves
// them in force: 64, 65-244 black, 245-255.
std::vector<Rgb> interfaceTable() {
    std::vector<Rgb> table(256, Rgb{0, 0, 0});
    table[64] = {120, 180, 190};
    const Rgb tail[11] = {{0, 0, 0},     {224, 0, 0},   {224, 192, 0}, {224, 128, 0},   {192, 96, 0},   {128, 64, 0},
                          {96, 32, 0},   {0, 52, 76},   {128, 128, 128}, {160, 160, 160}, {224, 224, 224}};
    for (int i = 0; i < 11; ++i) table[static_cast<size_t>(245 + i)] = tail[i];
    return table;
}

// ---- overlays ----------------------------------------------------------------------------

GifPicture paletteMarker() {
    Canvas c(4, 4, 247);
    c.set(0, 0, 0); c.set(3, 0, 0); c.set(0, 3, 0); c.set(3, 3, 0);
    return GifPicture{c.width, c.height, c.pixels, interfaceTable(), -1};
}

GifPicture paletteMap() {
    Canvas c(64, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) c.set(x, y, static_cast<uint8_t>((y / 4) * 16 + x / 4));
    return GifPicture{c.width, c.height, c.pixels, interfaceTable(), -1};
}

GifPicture grid() {
    Canvas c(336, 256, 252);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (x % 16 == 0 || y % 16 == 8) c.set(x, y, 245);
    return GifPicture{c.width, c.height, c.pixels, interfaceTable(), -1};
}

// A cross through (160, 120) with a ruler scale: ticks every 8 pixels, longer ones every
// 32, corner brackets 48 pixels out. The cross brightens towards its centre.
GifPicture aimMark() {
    Canvas c(320, 240, 252);
    constexpr int cx = 160, cy = 120;
    auto lineShade = [](int distance) -> uint8_t { return distance < 24 ? 248 : distance < 64 ? 249 : 250; };
    for (int x = 0; x < 320; ++x) c.set(x, cy, lineShade(std::abs(x - cx)));
    for (int y = 0; y < 240; ++y) c.set(cx, y, lineShade(std::abs(y - cy)));
    for (int d = 8; d <= 112; d += 8) {
        const bool major = d % 32 == 0;
        const int len = major ? 3 : 1;
        const uint8_t shade = major ? 249 : 251;
        for (int s = 1; s <= len; ++s) {
            for (int sign : {-1, 1}) {
                if (cx + sign * d >= 40 && cx + sign * d <= 279) { c.set(cx + sign * d, cy - s, shade); c.set(cx + sign * d, cy + s, shade); }
                c.set(cx - s, cy + sign * d, shade);
                c.set(cx + s, cy + sign * d, shade);
            }
        }
    }
    constexpr int reach = 48, arm = 8;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int k = 0; k < arm; ++k) {
                c.set(cx + sx * (reach - k), cy + sy * reach, 248);
                c.set(cx + sx * reach, cy + sy * (reach - k), 248);
            }
    c.set(cx - 1, cy - 1, 251); c.set(cx + 1, cy - 1, 251); c.set(cx - 1, cy + 1, 251); c.set(cx + 1, cy + 1, 251);
    return GifPicture{c.width, c.height, c.pixels, interfaceTable(), -1};
}

// ---- title picture -----------------------------------------------------------------------

enum TitleColour : uint8_t {
    OUTLINE = 65, SHADOW, LOGO_TOP, LOGO_LAST = LOGO_TOP + 6, HIGHLIGHT, EDGE, SUBTITLE,
    FRAG_RED, FRAG_YELLOW, FRAG_GREEN, FRAG_BLUE,
    BODY_LIGHT, BODY_MID, BODY_DARK, EYE, ACCENT,
    GRASS_LIGHT, GRASS_DARK, DIRT_LIGHT, DIRT_DARK, STAR, PANEL_LINE,
    TITLE_TRANSPARENT = 255,
};

std::vector<Rgb> titleTable() {
    std::vector<Rgb> t = interfaceTable();
    // Four palette lines for the little palette on the picture: greys, blues, greens, warm.
    const Rgb ends[4][2] = {{{40, 40, 48}, {240, 240, 248}}, {{16, 32, 96}, {160, 210, 255}},
                            {{16, 72, 32}, {227, 255, 194}}, {{96, 24, 16}, {255, 220, 120}}};
    for (int line = 0; line < 4; ++line) {
        t[static_cast<size_t>(line * 16)] = {0, 0, 0};
        for (int c = 1; c < 16; ++c)
            for (size_t ch = 0; ch < 3; ++ch) {
                const int from = ends[line][0][ch], to = ends[line][1][ch];
                t[static_cast<size_t>(line * 16 + c)][ch] = static_cast<uint8_t>(from + (to - from) * (c - 1) / 14);
            }
    }
    t[46] = {227, 255, 194};   // version text on the title screen
    t[245] = {5, 126, 176};    // "press space" text on the title screen
    t[252] = {23, 36, 62};     // title background
    t[OUTLINE] = {12, 18, 44};
    t[SHADOW] = {6, 10, 26};
    const Rgb logo[7] = {{255, 240, 120}, {255, 222, 92}, {255, 198, 64}, {250, 172, 44},
                         {240, 144, 32}, {226, 114, 26}, {206, 88, 22}};
    for (int i = 0; i < 7; ++i) t[static_cast<size_t>(LOGO_TOP + i)] = logo[i];
    t[HIGHLIGHT] = {255, 252, 222};
    t[EDGE] = {140, 44, 12};
    t[SUBTITLE] = {150, 220, 255};
    t[FRAG_RED] = {255, 96, 96};
    t[FRAG_YELLOW] = {255, 214, 64};
    t[FRAG_GREEN] = {96, 224, 128};
    t[FRAG_BLUE] = {112, 168, 255};
    t[BODY_LIGHT] = {214, 222, 238};
    t[BODY_MID] = {150, 162, 188};
    t[BODY_DARK] = {84, 94, 122};
    t[EYE] = {48, 232, 255};
    t[ACCENT] = {236, 64, 64};
    t[GRASS_LIGHT] = {120, 208, 88};
    t[GRASS_DARK] = {64, 150, 56};
    t[DIRT_LIGHT] = {176, 116, 64};
    t[DIRT_DARK] = {122, 78, 42};
    t[STAR] = {255, 255, 255};
    t[PANEL_LINE] = {70, 96, 140};
    return t;
}

void drawText(Canvas& c, const std::array<Glyph, GLYPH_COUNT>& glyphs, int x, int y, const std::string& text, uint8_t colour) {
    for (char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        if (code >= FIRST_CODE && code < FIRST_CODE + GLYPH_COUNT) {
            const Glyph& g = glyphs[static_cast<size_t>(code - FIRST_CODE)];
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 8; ++col)
                    if (g[static_cast<size_t>(r)][static_cast<size_t>(col)]) c.set(x + col, y + r, colour);
        }
        x += 8;
    }
}

// The word SPRITEFOLD built from the font's capitals, each glyph pixel a 4 x 5 block,
// shaded top to bottom, with an outline and a drop shadow.
void drawLogo(Canvas& c, const std::array<Glyph, GLYPH_COUNT>& glyphs) {
    const std::string word = "SPRITEFOLD";
    constexpr int sx = 4, sy = 5, advance = 7 * sx;
    const int width = static_cast<int>(word.size()) * advance - sx;
    const int left = (c.width - width) / 2, top = 12;
    Canvas mask(c.width, c.height, 0);
    for (size_t i = 0; i < word.size(); ++i) {
        const Glyph& g = glyphs[static_cast<size_t>(word[i] - FIRST_CODE)];
        for (int r = 0; r < 7; ++r)
            for (int col = 1; col < 7; ++col)
                if (g[static_cast<size_t>(r)][static_cast<size_t>(col)])
                    mask.fillRect(left + static_cast<int>(i) * advance + (col - 1) * sx, top + r * sy,
                                  left + static_cast<int>(i) * advance + col * sx - 1, top + (r + 1) * sy - 1, 1);
    }
    auto inMask = [&](int x, int y) { return x >= 0 && y >= 0 && x < c.width && y < c.height && mask.get(x, y) != 0; };
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (inMask(x - 3, y - 3)) c.set(x, y, SHADOW);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (inMask(x, y)) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (inMask(x + dx, y + dy)) c.set(x, y, OUTLINE);
        }
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (!inMask(x, y)) continue;
            uint8_t colour = static_cast<uint8_t>(LOGO_TOP + (y - top) * 7 / (7 * sy));
            if (!inMask(x, y - 1)) colour = HIGHLIGHT;
            else if (!inMask(x, y + 1)) colour = EDGE;
            c.set(x, y, colour);
        }
}

// A small robot put together from sprite pieces, each with its dashed piece box.
void drawRobot(Canvas& c) {
    // Piece boxes, multiples of 8 pixels as on the hardware.
    c.dashedOutline(140, 64, 171, 95, FRAG_RED);      // head, 4 x 4 cells
    c.dashedOutline(140, 96, 171, 127, FRAG_YELLOW);  // body, 4 x 4
    c.dashedOutline(128, 100, 135, 123, FRAG_GREEN);  // arms, 1 x 3 each
    c.dashedOutline(176, 100, 183, 123, FRAG_GREEN);
    c.dashedOutline(140, 128, 171, 151, FRAG_BLUE);   // legs, 4 x 3

    auto panel = [&](int l, int t, int r, int b) {
        c.fillRect(l, t, r, b, BODY_MID);
        c.fillRect(l + 1, t + 1, r - 1, t + 2, BODY_LIGHT);
        c.fillRect(l + 1, t + 1, l + 2, b - 1, BODY_LIGHT);
        c.outline(l, t, r, b, BODY_DARK);
    };
    // Head with rounded corners, eyes and an antenna.
    panel(143, 73, 168, 93);
    c.set(143, 73, TITLE_TRANSPARENT); c.set(168, 73, TITLE_TRANSPARENT);
    c.set(143, 93, TITLE_TRANSPARENT); c.set(168, 93, TITLE_TRANSPARENT);
    c.fillRect(148, 79, 153, 84, BODY_DARK);
    c.fillRect(158, 79, 163, 84, BODY_DARK);
    c.fillRect(149, 80, 152, 83, EYE);
    c.fillRect(159, 80, 162, 83, EYE);
    c.set(149, 80, STAR); c.set(159, 80, STAR);
    c.fillRect(150, 88, 161, 89, BODY_DARK);
    c.fillRect(155, 67, 156, 72, BODY_DARK);
    c.fillRect(154, 65, 157, 67, ACCENT);
    // Body with a chest panel of lights.
    panel(143, 97, 168, 126);
    c.fillRect(148, 103, 163, 115, BODY_DARK);
    c.fillRect(150, 105, 152, 107, ACCENT);
    c.fillRect(154, 105, 156, 107, EYE);
    c.fillRect(158, 105, 160, 107, FRAG_YELLOW);
    c.fillRect(150, 111, 161, 112, BODY_LIGHT);
    // Arms on shoulder joints.
    c.fillRect(134, 104, 143, 107, BODY_DARK);
    c.fillRect(168, 104, 177, 107, BODY_DARK);
    c.fillRect(134, 105, 143, 105, BODY_MID);
    c.fillRect(168, 105, 177, 105, BODY_MID);
    panel(129, 102, 134, 118);
    panel(177, 102, 182, 118);
    c.fillRect(129, 119, 134, 122, BODY_DARK);
    c.fillRect(177, 119, 182, 122, BODY_DARK);
    // Legs and feet.
    panel(146, 129, 152, 145);
    panel(159, 129, 165, 145);
    c.fillRect(143, 146, 153, 150, BODY_DARK);
    c.fillRect(158, 146, 168, 150, BODY_DARK);
    c.fillRect(144, 146, 152, 146, BODY_MID);
    c.fillRect(159, 146, 167, 146, BODY_MID);
}

GifPicture titlePicture(const std::array<Glyph, GLYPH_COUNT>& glyphs) {
    Canvas c(312, 168, TITLE_TRANSPARENT);

    // A few stars.
    const int stars[][2] = {{10, 6}, {60, 4}, {118, 2}, {200, 5}, {256, 3}, {302, 8}, {8, 58}, {300, 56},
                            {96, 70}, {212, 68}, {22, 120}, {290, 118}, {70, 136}, {242, 138}};
    for (const auto& s : stars) {
        c.set(s[0], s[1], STAR);
        c.set(s[0] - 1, s[1], SUBTITLE); c.set(s[0] + 1, s[1], SUBTITLE);
        c.set(s[0], s[1] - 1, SUBTITLE); c.set(s[0], s[1] + 1, SUBTITLE);
    }

    drawLogo(c, glyphs);
    const std::string subtitle = "sprite mappings editor";
    drawText(c, glyphs, (c.width - 8 * static_cast<int>(subtitle.size())) / 2, 54, subtitle, SUBTITLE);

    // Left: a corner of a tile sheet, 4 x 4 tiles drawn in the four palette lines.
    drawText(c, glyphs, 24, 72, "tiles", SUBTITLE);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            const int l = 28 + tx * 9, t = 84 + ty * 9;
            const int line = (tx + ty) & 3;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int shade = 3 + ((x + y + tx * 3 + ty * 5) % 8 < 4 ? (x + y) / 2 : 12 - (x ^ y) % 5);
                    c.set(l + x, t + y, static_cast<uint8_t>(line * 16 + (shade > 15 ? 15 : shade)));
                }
        }
    c.outline(26, 82, 26 + 4 * 9 + 1, 82 + 4 * 9 + 1, PANEL_LINE);

    // Right: the four palette lines, 16 colours each.
    drawText(c, glyphs, 232, 72, "palette", SUBTITLE);
    for (int line = 0; line < 4; ++line)
        for (int col = 0; col < 16; ++col)
            c.fillRect(228 + col * 4, 84 + line * 5, 231 + col * 4, 87 + line * 5, static_cast<uint8_t>(line * 16 + col));
    c.outline(227, 83, 292, 103, PANEL_LINE);

    drawRobot(c);

    // Ground: a row of grass tiles over dirt tiles.
    for (int x = 0; x < c.width; ++x) {
        for (int y = 152; y < 168; ++y) {
            const int tx = x / 8, ty = (y - 152) / 8;
            uint8_t colour = ((tx + ty) & 1) ? DIRT_DARK : DIRT_LIGHT;
            if (y < 152 + 3 + ((x / 3) % 3 == 0 ? 1 : 0)) colour = (y == 152) ? GRASS_LIGHT : GRASS_DARK;
            c.set(x, y, colour);
        }
    }
    return GifPicture{c.width, c.height, c.pixels, titleTable(), TITLE_TRANSPARENT};
}

// ---- output ------------------------------------------------------------------------------

void writeArray(std::ostream& out, const std::string& name, const std::vector<uint8_t>& bytes) {
    out << "const uint8_t " << name << "[" << bytes.size() << "] = {\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "    ";
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        out << hex << ((i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ");
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "use: make_builtin_images <assets-folder> <output.cpp> [gif-folder]\n";
        return 2;
    }
    const std::string assets = argv[1];
    std::array<Glyph, GLYPH_COUNT> glyphs{};
    if (!readFont(assets + "/small_font.txt", glyphs)) return 1;

    struct Item { const char* name; const char* file; GifPicture picture; };
    // In the order of the BuiltinImage enumeration.
    std::vector<Item> items = {
        {"FONT_SHEET_GIF", "font_sheet.gif", fontSheet(glyphs)},
        {"PALETTE_MARKER_GIF", "palette_marker.gif", paletteMarker()},
        {"PALETTE_MAP_GIF", "palette_map.gif", paletteMap()},
        {"AIM_MARK_GIF", "aim_mark.gif", aimMark()},
        {"TITLE_PICTURE_GIF", "title_picture.gif", titlePicture(glyphs)},
        {"GRID_GIF", "grid.gif", grid()},
    };

    std::ostringstream out;
    out << "// Generated by tools/make_builtin_images from assets/; do not edit by hand.\n"
           "// See tools/make_builtin_images.cpp for how to regenerate it.\n\n"
           "#include \"imagefiles/builtin_images_data.h\"\n\n"
           "namespace {\n\n";
    for (const Item& item : items) {
        const std::vector<uint8_t> gif = encodeGif(item.picture);
        if (gif.empty()) { std::cerr << "cannot encode " << item.file << "\n"; return 1; }
        writeArray(out, item.name, gif);
        if (argc > 3) {
            std::ofstream file(std::string(argv[3]) + "/" + item.file, std::ios::binary);
            file.write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
        }
    }
    writeArray(out, "SMALL_FONT_GLYPH_TABLE", glyphTable());
    out << "}  // namespace\n\n"
           "const EmbeddedBlock EMBEDDED_IMAGES[EMBEDDED_IMAGE_COUNT] = {\n";
    for (const Item& item : items) out << "    {" << item.name << ", sizeof " << item.name << "},\n";
    out << "};\n\n"
           "const EmbeddedBlock EMBEDDED_GLYPH_TABLE = {SMALL_FONT_GLYPH_TABLE, sizeof SMALL_FONT_GLYPH_TABLE};\n";

    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file) { std::cerr << "cannot write " << argv[2] << "\n"; return 1; }
    return 0;
}
