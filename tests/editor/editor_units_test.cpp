// The editor's pieces on their own: the repeat rule, the status text and the tile preview.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editing_keys.h"
#include "editor/overlays.h"
#include "editor/status_display.h"
#include "model/sprite_mappings.h"
#include "video/pattern_bank.h"

namespace {

// keyRepeat over a script of key states, one per frame (true = down).
std::vector<bool> repeatScript(EditingKeys& keys, const std::vector<bool>& downs) {
    // Both key states start all up, so a true on the first frame of the script counts as a fresh
    // press rather than a held key.
    KeyState now{};
    KeyState previous{};
    std::vector<bool> acted;
    for (bool down : downs) {
        // A byte of 0x80 marks the key as down and 0 as up. Only DIK::D is ever touched.
        now[DIK::D] = down ? 0x80 : 0;
        acted.push_back(keys.keyRepeat(KeyInput{now, previous}, DIK::D));
        // The previous state must be the frame just run, or keyRepeat could not tell a new press
        // from a held key.
        previous = now;
    }
    return acted;
}

TEST(KeyRepeat, PressPauseThenEveryFrameAndReleaseResets) {
    EditingKeys keys;
    const std::vector<bool> held(12, true);
    // Twelve held frames: the press frame acts, the next seven frames are silent, and from the
    // ninth frame on the key acts every frame.
    EXPECT_EQ(repeatScript(keys, held),
              (std::vector<bool>{true, false, false, false, false, false, false, false, true, true, true, true}));
    // A release clears the counter: a key found held afterwards acts at once.
    EditingKeys other;
    // This script is press, hold, hold, release. Its last frame is a release, which is what the
    // counter check after it is about.
    repeatScript(other, {true, true, true, false});
    EXPECT_EQ(other.repeatCounter(DIK::D), 0);
    // `keys` ended its twelve-frame hold above; a released frame then a held one acts at once, and
    // the frame after that is back in the pause.
    EXPECT_EQ(repeatScript(keys, {false, true, true}), (std::vector<bool>{false, true, false}));
    // One held frame after a fresh press, the counter reads -6. It is still below zero, so the
    // pause is still running.
    EXPECT_EQ(keys.repeatCounter(DIK::D), -6);
}

TEST(StatusText, BothFormatsToTheLetter) {
    StatusValues s;
    s.shape = 0x0B;
    s.firstTile = 1234;
    s.priority = 1;
    s.hflip = 0;
    s.vflip = 1;
    s.paletteLine = 3;
    s.x = -7;
    s.y = 12;
    // With IMAGE_LINK_BANK the tile line reads "tile begin: N". The shape is written as "#$" plus
    // two uppercase hex digits, and lines are joined by "\r\n" with none after the last.
    EXPECT_EQ(formatStatusText(4, 2, 9, IMAGE_LINK_BANK, s),
              "frame: 4\r\norg pal line: 2\r\nsprite: 9\r\nx: -7\r\ny: 12\r\nshape: #$0B\r\ntile begin: 1234\r\n"
              "topmost: 1\r\nhoriz flip: 0\r\nvertc flip: 1\r\n+palette line: 3");
    // Every link other than IMAGE_LINK_BANK, whether 0, 127 or IMAGE_LINK_OWN, replaces the tile
    // line with "multi-pattern" and leaves every other line the same.
    for (uint8_t link : {uint8_t{0}, uint8_t{127}, IMAGE_LINK_OWN}) {
        EXPECT_EQ(formatStatusText(4, 2, 9, link, s),
                  "frame: 4\r\norg pal line: 2\r\nsprite: 9\r\nx: -7\r\ny: 12\r\nshape: #$0B\r\nmulti-pattern\r\n"
                  "topmost: 1\r\nhoriz flip: 0\r\nvertc flip: 1\r\n+palette line: 3");
    }
}

TEST(StatusText, LongestValuesAreKeptWhole) {
    StatusValues s;
    s.shape = 255;
    s.firstTile = 2047;
    s.x = -32768;
    s.y = -128;
    const std::string text = formatStatusText(255, 3, 127, IMAGE_LINK_BANK, s);
    // 151 characters is the text for the widest in-range values: frame 255, sprite 127, x -32768,
    // y -128, tile 2047.
    EXPECT_EQ(text.size(), 151u);  // 152 with its terminator
    EXPECT_EQ(text.substr(text.size() - 16), "+palette line: 0");
    // Values outside their fields' ranges still come out whole.
    s.x = -2147483647 - 1;
    s.firstTile = 2147483647;
    const std::string wide = formatStatusText(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, IMAGE_LINK_BANK, s);
    EXPECT_EQ(wide.substr(wide.size() - 16), "+palette line: 0");
    EXPECT_NE(wide.find("tile begin: 2147483647\r\n"), std::string::npos);
}

TEST(TilePreview, DrawsEveryLoadedTileButNeverTile2047) {
    PatternBank bank;
    bank.image.create(BANK_WIDTH, BANK_HEIGHT);
    // Every bank pixel is 5, so each drawn tile pixel has one known value. With 2 as the last
    // argument, that value is 32 + 5.
    bank.image.fill(5);
    // A canvas as tall as the bank, so every tile position is on it.
    IndexedImage canvas(BANK_WIDTH, BANK_HEIGHT);
    // The counts are exactly 2048, more than 2048, and fewer. With 3000 the loop still checks only
    // tiles 0 to 2047, and tile 2047 stays undrawn in all three.
    for (int count : {2048, 3000, 500}) {
        bank.tileCount = count;
        canvas.fill(200);
        drawTilePreview(canvas, bank, 2);
        for (int t = 0; t < 2048; ++t) {
            const TilePosition p = PatternBank::tilePosition(t);
            const int expected = t < count && t != 2047 ? 32 + 5 : 200;
            // The top-left and bottom-right corners of each 8 by 8 tile are checked, so a tile
            // drawn only in part, or shifted, is caught.
            ASSERT_EQ(canvas.pixel(p.x, p.y), expected) << "count " << count << " tile " << t;
            ASSERT_EQ(canvas.pixel(p.x + 7, p.y + 7), expected) << "count " << count << " tile " << t;
        }
    }
    // With no tiles loaded, the canvas keeps its fill of 200 even at the origin.
    bank.tileCount = 0;
    canvas.fill(200);
    drawTilePreview(canvas, bank, 0);
    EXPECT_EQ(canvas.pixel(0, 0), 200);
}

}  // namespace
