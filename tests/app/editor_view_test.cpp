// The view commands and what they change on screen: overlays, tile preview, status text.

#include <string>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "video/font.h"

namespace {

struct ToggleCase {
    const char* command;
    bool ViewSettings::*setting;
    const char* first;
    const char* second;
};

TEST(ViewCommands, TogglesPrintTheStateAfterTheFlip) {
    const ToggleCase cases[] = {
        {"display_status", &ViewSettings::statusOn, "status display off!\n\n", "status display on!\n\n"},
        {"edit", &ViewSettings::editMode, "edit mode on!\n\n", "edit mode off!\n\n"},
        {"show_palette_map", &ViewSettings::paletteMapOn, "palette map off!\n\n", "palette map on!\n\n"},
        {"aim", &ViewSettings::aimOn, "aim mark off!\n\n", "aim mark on!\n\n"},
        {"grid", &ViewSettings::gridOn, "grid off!\n\n", "grid on!\n\n"},
    };
    EditorDriver d;
    d.start();
    for (const ToggleCase& c : cases) {
        const bool start = d->view.*c.setting;
        EXPECT_EQ(d.run(c.command), c.first);
        EXPECT_EQ(d->view.*c.setting, !start) << c.command;
        EXPECT_EQ(d.run(std::string(c.command) + " ignored words"), c.second);
        EXPECT_EQ(d->view.*c.setting, start) << c.command;
    }
}

TEST(ViewCommands, OriginAndStatusShowTheirValuesUnlessGivenExactlyTwo) {
    EditorDriver d;
    d.start();
    EXPECT_EQ(d.run("origin"), "origin x = 160\norigin y = 120\n\n");
    EXPECT_EQ(d.run("status"), "status x = 192\nstatus y = 0\n\n");
    EXPECT_EQ(d.run("origin -5 3"), "");
    EXPECT_EQ(d.run("status 7 -9"), "");
    EXPECT_EQ(d.run("origin 1"), "origin x = -5\norigin y = 3\n\n");
    EXPECT_EQ(d.run("origin 1 2 3"), "origin x = -5\norigin y = 3\n\n");
    EXPECT_EQ(d.run("status 1 2 3"), "status x = 7\nstatus y = -9\n\n");
    EXPECT_EQ(d.run("status 4"), "status x = 7\nstatus y = -9\n\n");
    EXPECT_EQ(d.run("origin a b"), "");
    EXPECT_EQ(d->view.originX, 0);
    EXPECT_EQ(d->view.originY, 0);
    EXPECT_EQ(d.run("origin 12x -7y"), "");
    EXPECT_EQ(d->view.originX, 12);
    EXPECT_EQ(d->view.originY, -7);
}

TEST(ViewCommands, SetBackgroundKeepsTheLowBytesOrShowsItsUsage) {
    EditorDriver d;
    d.start();
    EXPECT_EQ(d.run("set_background 300 52 76"), "");
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{44, 52, 76}));
    EXPECT_EQ(d.run("set_background -1 256 7"), "");
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{255, 0, 7}));
    for (const char* line : {"set_background", "set_background 1 2", "set_background 1 2 3 4"}) {
        EXPECT_EQ(d.run(line), "use:\nset_background [red] [green] [blue].\n\n") << line;
        EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{255, 0, 7})) << line;
    }
    // The editor keeps the chosen colour: the title colour never comes back.
    d.frames(3);
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{255, 0, 7}));
}

// Editor with the console hidden and only the grid on.
void gridOnly(EditorDriver& d) {
    d.start();
    d.run("aim");
    d.run("show_palette_map");
    d.hideConsole();
}

void expectGridThrough(EditorDriver& d, int originX, int originY) {
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool line = ((x - originX) & 15) == 0 || ((y - originY) & 15) == 0;
            if (d.screen().pixel(x, y) != (line ? 245 : 252)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "origin " << originX << ", " << originY;
}

TEST(Overlays, GridFollowsTheOrigin) {
    EditorDriver d;
    gridOnly(d);
    d.frame();
    expectGridThrough(d, 160, 120);  // lines at x 0, 16, ... and y 8, 24, ...: through the origin
    EXPECT_EQ(d.screen().pixel(0, 8), 245);
    d.run("origin -5 3");  // the grid image lands at (-5, -5)
    d.frame();
    expectGridThrough(d, -5, 3);
    EXPECT_EQ(d.screen().pixel(11, 0), 245);
    EXPECT_EQ(d.screen().pixel(10, 1), 252);
    EXPECT_EQ(d.screen().pixel(1, 3), 245);
    EXPECT_EQ(d.screen().pixel(1, 11), 252);
    d.run("origin 163 120");
    d.frame();
    expectGridThrough(d, 163, 120);
    d.run("grid");
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240);
}

TEST(Overlays, AimMarkIsCentredOnTheOrigin) {
    EditorDriver d;
    d.start();
    d.run("grid");
    d.run("show_palette_map");
    d.hideConsole();
    d.run("origin 100 50");
    d.frame();
    // Its full-height and full-width lines cross at the origin; it ends 120 rows below.
    for (int y = 0; y < 170; ++y) EXPECT_GE(d.screen().pixel(100, y), 248) << y;
    for (int y = 170; y < 240; ++y) EXPECT_EQ(d.screen().pixel(100, y), 252) << y;
    for (int x = 0; x < 260; ++x) EXPECT_GE(d.screen().pixel(x, 50), 248) << x;
    for (int x = 260; x < 320; ++x) EXPECT_EQ(d.screen().pixel(x, 50), 252) << x;
    d.run("aim");
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240);
}

TEST(Overlays, PaletteMapWithItsMarkerFollowingTheOffset) {
    EditorDriver d;
    d.start();
    d.run("grid");
    d.run("aim");
    d.hideConsole();
    for (int offset = 0; offset < 4; ++offset) {
        d.frame();
        ASSERT_EQ(d->view.paletteLineOffset, offset);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int cell = (y / 4) * 16 + x / 4;
                const bool marker = y / 4 == offset && x < 4 && (x == 1 || x == 2 || y % 4 == 1 || y % 4 == 2);
                ASSERT_EQ(d.screen().pixel(256 + x, 224 + y), marker ? 247 : cell) << x << ", " << y;
            }
        }
        EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240 - 64 * 16);
        d.tap(DIK::Z);
    }
    d.run("show_palette_map");
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240);
}

// Tile t of the bank filled with value 1 + t % 15.
void fillBank(PatternBank& bank, int count) {
    bank.tileCount = count;
    for (int t = 0; t < 2048; ++t) {
        const TilePosition p = PatternBank::tilePosition(t);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bank.image.setPixel(p.x + x, p.y + y, 1 + t % 15);
    }
}

TEST(TilePreview, ShowsTheLoadedTilesInTheOffsetLineWhileNoMappingsAreLoaded) {
    EditorDriver d;
    gridOnly(d);
    d.run("grid");
    PatternBank bank = d.store();
    fillBank(bank, 500);
    d.setStore(bank);
    d.tap(DIK::Z);  // palette-line offset 1 from the next frame on
    d.frame();
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int t = (y / 8) * 16 + x / 8;
            const int expected = x < 128 ? 16 + 1 + t % 15 : 252;  // tiles 0-479 fill the left 128 columns
            if (d.screen().pixel(x, y) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);

    // Only tiles below the count; colour 0 shows as entry 16 x line.
    bank.tileCount = 3;
    bank.image.setPixel(8, 0, 0);
    d.setStore(bank);
    d.frame();
    EXPECT_EQ(d.screen().pixel(8, 0), 16);
    EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240 - 3 * 64);

    // Not while the console is shown, nor once mappings are loaded.
    d.toggleConsole();
    d.frame();
    EXPECT_EQ(countIndex(d->res.canvas, 252), 320 * 240);
    d.toggleConsole();
    d.run("create_mappings_s2");
    d.frame();
    EXPECT_EQ(countIndex(d->res.canvas, 252, 0, 0, 128, 240), 128 * 240);
}

// The status text expected at (x, y), drawn on the background with the editor's font.
// The usual eleven lines at (x, y), then the selection's place among frames and pieces under
// them, moved left as far as it must to end inside the picture.
IndexedImage statusPicture(const Font& font, int x, int y, const char* text, const char* place) {
    IndexedImage image(320, 240);
    image.fill(252);
    font.drawText(image, x, y, text, 247);
    font.drawText(image, std::min(x, 320 - font.textWidth(place)), y + 11 * font.lineHeight, place, 247);
    return image;
}

// Editor with one S2 fragment out of sight, edit mode on, only the status text showing.
void statusOnly(EditorDriver& d) {
    d.startEditing();
    d.run("grid");
    d.run("aim");
    d.run("show_palette_map");
    d.setBlink(false);
    d.edit([&](Piece& f) { f.x = -300; });
}

TEST(StatusDisplay, BankFragmentFormat) {
    EditorDriver d;
    statusOnly(d);
    d.run("status 10 20");
    d.edit([&](Piece& f) { f.y = 5; });
    d.edit([&](Piece& f) { f.shape = 0x0E; });
    d.edit([&](Piece& f) { f.pattern = 0x8800 | 0x4000 | 2047; });  // priority, hflip, line 2, tile 2047
    d.tap({DIK::Z, DIK::LEFT});
    const IndexedImage expected = statusPicture(*d->res.font, 10, 20,
                                                "frame: 0\r\norg pal line: 0\r\nsprite: 0\r\nx: -301\r\ny: 5\r\n"
                                                "shape: #$0E\r\ntile begin: 2047\r\ntopmost: 1\r\nhoriz flip: 1\r\n"
                                                "vertc flip: 0\r\n+palette line: 2",
                                                "frame 0 of 1, sprite 0 of 1");
    // The palette-line offset changes after the status is drawn, so it still reads 0 here.
    EXPECT_EQ(d.screen().pixels, expected.pixels);
    d.frame();
    const IndexedImage next = statusPicture(*d->res.font, 10, 20,
                                            "frame: 0\r\norg pal line: 1\r\nsprite: 0\r\nx: -301\r\ny: 5\r\n"
                                            "shape: #$0E\r\ntile begin: 2047\r\ntopmost: 1\r\nhoriz flip: 1\r\n"
                                            "vertc flip: 0\r\n+palette line: 2",
                                                "frame 0 of 1, sprite 0 of 1");
    EXPECT_EQ(d.screen().pixels, next.pixels);
}

TEST(StatusDisplay, MultiPatternFormat) {
    EditorDriver d;
    statusOnly(d);
    d.edit([&](Piece& f) { f.x = -32768; });
    d.edit([&](Piece& f) { f.y = -128; });
    d.edit([&](Piece& f) { f.shape = 0xFF; });  // a stored shape beyond 15
    d.setImageLink(0);
    d.edit([&](Piece& f) { f.pattern = 0x1000 | 0x6000; });
    d.frame();
    const IndexedImage expected = statusPicture(*d->res.font, 192, 0,
                                                "frame: 0\r\norg pal line: 0\r\nsprite: 0\r\nx: -32768\r\ny: -128\r\n"
                                                "shape: #$FF\r\nmulti-pattern\r\ntopmost: 0\r\nhoriz flip: 0\r\n"
                                                "vertc flip: 1\r\n+palette line: 3",
                                                "frame 0 of 1, sprite 0 of 1");
    EXPECT_EQ(d.screen().pixels, expected.pixels);
}

TEST(StatusDisplay, HiddenOutsideEditModeOrWhenSwitchedOff) {
    EditorDriver d;
    statusOnly(d);
    d.frame();
    EXPECT_GT(countIndex(d.screen(), 247), 0);
    d.run("display_status");
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240);
    d.run("display_status");
    d.run("edit");
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 252), 320 * 240);
    d.run("edit");
    d.toggleConsole();  // console shown: no editing work, no status
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 247), 0);
}

}  // namespace
