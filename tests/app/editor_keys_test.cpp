// The editing keys, driven through whole editor frames with scripted key states.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "video/font.h"

namespace {

// Directory of the editor test data, built from the SPRITEFOLD_TEST_DATA macro; the tests that
// load frames.s2 take it from here.
const std::string kDataDir = std::string(SPRITEFOLD_TEST_DATA) + "/editor/";

// Each entry of seen is the fragment after one frame. D acts in frame 1 (10 to 9) and then holds
// for seven frames (entries 1 to 7 stay 9). From frame 9 it acts once per frame (8, 7, … 0). It
// stops at fragment 0, so the last four entries stay 0.
TEST(EditingKeys, HoldingDActsOnceThenPausesSevenFramesThenEveryFrame) {
    EditorDriver d;
    d.startEditing();
    d.setFragmentCount(12);
    d.selectFragment(10);
    d.down(DIK::D);
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        d.frame();
        seen.push_back(d->mappings().currentFragment);
    }
    EXPECT_EQ(seen, (std::vector<int>{9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0}));
    // Released and pressed again: acts at once, then pauses again.
    d.up(DIK::D);
    // This frame with D up lets the next down() count as a new press rather than a continuing
    // hold.
    d.frame();
    d.selectFragment(5);
    d.down(DIK::D);
    // Two frames: the first acts (5 to 4) and the second falls inside the pause, so the result is
    // 4 and not 3.
    d.frames(2);
    EXPECT_EQ(d->mappings().currentFragment, 4);
}

// With three fragments the last index is 2. C moves up to it and never past it. A selection
// already past the end, such as 40, is brought back to 2 by C.
TEST(EditingKeys, CStopsAtTheLastFragmentAndBringsBackASelectionBeyondIt) {
    EditorDriver d;
    d.startEditing();
    d.setFragmentCount(3);
    d.selectFragment(1);
    d.tap(DIK::C);
    EXPECT_EQ(d->mappings().currentFragment, 2);
    // Every tap is followed by a plain frame, so the next tap of the same key is a fresh press.
    d.frame();
    d.tap(DIK::C);
    EXPECT_EQ(d->mappings().currentFragment, 2);
    d.frame();
    d.selectFragment(40);  // left beyond the frame, e.g. after a removal
    d.tap(DIK::C);
    EXPECT_EQ(d->mappings().currentFragment, 2);
    d.frame();
    // From fragment 2, D acts and gives 1; C is skipped because D acted.
    d.tap({DIK::D, DIK::C});  // D first; C only when D did not act
    EXPECT_EQ(d->mappings().currentFragment, 1);
}

// One tile-key check: the key, the tile number put into the pattern's low 11 bits, and the tile
// number expected after one press.
struct TileCase {
    int key;
    int from;
    int to;
};

// The pairs step by 1 (K4 down, R up), 16 (K5, T), 32 (K6, Y), 64 (K7, U), 128 (K8, I) and 256
// (K9, O). Results wrap modulo 2048. For example, K5 from 8 gives 8 - 16 + 2048 = 2040, and O from
// 1900 gives 2156 - 2048 = 108.
TEST(EditingKeys, TileStepsWrapAt2048AndLeaveTheOtherBits) {
    const TileCase cases[] = {
        {DIK::K4, 0, 2047},  {DIK::R, 2047, 0},    {DIK::K5, 8, 2040},   {DIK::T, 2040, 8},
        {DIK::K6, 30, 2046}, {DIK::Y, 2040, 24},   {DIK::K7, 63, 2047},  {DIK::U, 2000, 16},
        {DIK::K8, 100, 2020}, {DIK::I, 1990, 70},  {DIK::K9, 255, 2047}, {DIK::O, 1900, 108},
        {DIK::R, 5, 6},      {DIK::K9, 300, 44},
    };
    EditorDriver d;
    d.startEditing();
    for (const TileCase& c : cases) {
        // The upper five bits are set to 0xF800 so the check below proves that a tile step leaves
        // them alone.
        d.edit([&](Piece& f) { f.pattern = static_cast<uint16_t>(0xF800 | c.from); });  // priority, line 3, both flips
        d.tap(c.key);
        EXPECT_EQ(d.selected().pattern, 0xF800 | c.to) << "key " << c.key << " from " << c.from;
        // The status shown to the user carries the same new tile number.
        EXPECT_EQ(d->keys.status().firstTile, c.to);
        d.frame();
    }
    // Pairs act independently in one frame; within a pair the decrease wins.
    d.edit([&](Piece& f) { f.pattern = 100; });
    d.tap({DIK::K4, DIK::R, DIK::T, DIK::K9});
    // K4 and R form one pair, and the decrease wins (-1). T adds 16 and K9 takes 256. That gives
    // 100 - 1 + 16 - 256 = -141, which wraps to 1907.
    EXPECT_EQ(d.selected().pattern, 100 - 1 + 16 - 256 + 2048);
}

struct ShapeCase {
    int key;
    int from;
    int to;
};

// V raises the shape and F lowers it, clamped to 0..15. A stored 200 is not wrapped: V turns it
// into 15.
TEST(EditingKeys, ShapeStepsStopAt0And15) {
    const ShapeCase cases[] = {{DIK::V, 15, 15}, {DIK::F, 0, 0},     {DIK::V, 3, 4},
                               {DIK::F, 4, 3},   {DIK::V, 200, 15}, {DIK::F, 15, 14}};
    EditorDriver d;
    d.startEditing();
    for (const ShapeCase& c : cases) {
        d.edit([&](Piece& f) { f.shape = static_cast<uint8_t>(c.from); });
        d.tap(c.key);
        EXPECT_EQ(d.selected().shape, c.to) << "key " << c.key << " from " << c.from;
        d.frame();
    }
}

// One arrow-key check: the create command that picks the game layout, the key, and the position
// before and after.
struct PositionCase {
    const char* create;
    int key;
    int fromX, fromY;
    int toX, toY;
};

// In S1, x behaves as a signed byte (127 + 1 gives -128). S2 keeps going past 127 and -128. S3
// wraps only at the 16-bit limits. y wraps as a signed byte in every layout. DOWN adds 1 to y and
// UP subtracts 1.
TEST(EditingKeys, PositionWrapsXToOneByteInS1OnlyAndYAlways) {
    const PositionCase cases[] = {
        {"create_mappings_s1", DIK::RIGHT, 127, 0, -128, 0},
        {"create_mappings_s2", DIK::RIGHT, 127, 0, 128, 0},
        {"create_mappings_s3", DIK::RIGHT, 127, 0, 128, 0},
        {"create_mappings_s1", DIK::LEFT, -128, 0, 127, 0},
        {"create_mappings_s2", DIK::LEFT, -128, 0, -129, 0},
        {"create_mappings_s3", DIK::RIGHT, 32767, 0, -32768, 0},
        {"create_mappings_s1", DIK::DOWN, 0, 127, 0, -128},
        {"create_mappings_s2", DIK::DOWN, 0, 127, 0, -128},
        {"create_mappings_s3", DIK::DOWN, 0, 127, 0, -128},
        {"create_mappings_s2", DIK::UP, 0, -128, 0, 127},
        {"create_mappings_s2", DIK::UP, 5, 5, 5, 4},
    };
    for (const PositionCase& c : cases) {
        // Each case gets its own driver because the layout is fixed by the create command passed
        // to startEditing.
        EditorDriver d;
        d.startEditing(c.create);
        // x is set as int16_t and y as int8_t, the widths the piece fields take.
        d.edit([&](Piece& f) { f.x = static_cast<int16_t>(c.fromX); });
        d.edit([&](Piece& f) { f.y = static_cast<int8_t>(c.fromY); });
        d.tap(c.key);
        EXPECT_EQ(d.selected().x, c.toX) << c.create << " key " << c.key;
        EXPECT_EQ(d.selected().y, c.toY) << c.create << " key " << c.key;
        EXPECT_EQ(d->keys.status().x, c.toX);
        EXPECT_EQ(d->keys.status().y, c.toY);
    }
    EditorDriver d;
    d.startEditing();
    // LEFT and RIGHT in the same frame leave x at its starting 0. UP alone moves y from 0 to -1.
    d.tap({DIK::LEFT, DIK::RIGHT, DIK::UP});  // Left and Right cancel out
    EXPECT_EQ(d.selected().x, 0);
    EXPECT_EQ(d.selected().y, -1);
}

// The palette line is pattern bits 13 and 14. G lowers it and stays at 0; B raises it and stays at
// 3. The last B leaves 3 unchanged.
TEST(EditingKeys, PaletteLineStopsAt0And3) {
    EditorDriver d;
    d.startEditing();
    d.tap(DIK::G);
    EXPECT_EQ(d.selected().pattern, 0x0000);
    d.frame();
    for (int expected : {1, 2, 3, 3}) {
        d.tap(DIK::B);
        EXPECT_EQ(d.selected().pattern >> 13, expected);
        EXPECT_EQ(d->keys.status().paletteLine, expected);
        d.frame();
    }
    d.tap({DIK::G, DIK::B});  // G first; B only when G did not act
    EXPECT_EQ(d.selected().pattern >> 13, 2);
}

// Q toggles 0x0800 and W toggles 0x1000. So both together give 0x1800, and Q again clears 0x0800,
// leaving 0x1000. Holding Q for 20 frames toggles only once, which restores 0x1800. E sets the
// priority bit 0x8000, giving 0x9800.
TEST(EditingKeys, FlipsAndPriorityTogglePerPressNotWhileHeld) {
    EditorDriver d;
    d.startEditing();
    d.tap({DIK::Q, DIK::W});  // both in one frame
    EXPECT_EQ(d.selected().pattern, 0x1800);
    d.frame();
    d.tap(DIK::Q);  // pressed a second time: restored
    EXPECT_EQ(d.selected().pattern, 0x1000);
    d.frame();
    d.down(DIK::Q);
    d.frames(20);  // held: one toggle only
    d.up(DIK::Q);
    d.frame();
    EXPECT_EQ(d.selected().pattern, 0x1800);
    EXPECT_EQ(d->keys.status().hflip, 1);
    EXPECT_EQ(d->keys.status().vflip, 1);
    d.down(DIK::E);
    d.frames(20);
    EXPECT_EQ(d.selected().pattern, 0x9800);
    EXPECT_EQ(d->keys.status().priority, 1);
}

// start() without the edit command shows the offset keys need no edit mode. A steps the offset
// down from 0 and wraps to 3; Z steps up from 3 and wraps to 0.
TEST(EditingKeys, PaletteLineOffsetWrapsAndWorksOutsideEditMode) {
    EditorDriver d;
    d.start();
    d.hideConsole();
    d.tap(DIK::A);
    EXPECT_EQ(d->view.paletteLineOffset, 3);
    d.frame();
    d.tap(DIK::Z);
    EXPECT_EQ(d->view.paletteLineOffset, 0);
    d.frame();
    d.tap({DIK::A, DIK::Z});  // A first; Z only when A did not act
    EXPECT_EQ(d->view.paletteLineOffset, 3);
    d.frame();
    // Z held for 20 frames moves from 3 to 0 once; with a repeat it would have gone on to 1, 2, 3.
    d.down(DIK::Z);
    d.frames(20);  // press only, no repeat
    EXPECT_EQ(d->view.paletteLineOffset, 0);
}

// While the console is shown, every key here leaves its value as loaded: frame 0, fragment 0,
// pattern 0, x -40, enabled.
TEST(EditingKeys, NoKeyActsWhileTheConsoleIsShown) {
    EditorDriver d;
    d.start();
    d.run("load_mappings_s2 " + kDataDir + "frames.s2 0");
    d.run("edit");
    ASSERT_TRUE(d->console->shown());
    d.tap({DIK::A, DIK::X, DIK::R, DIK::C, DIK::M, DIK::RIGHT});
    EXPECT_EQ(d->view.paletteLineOffset, 0);
    EXPECT_EQ(d->mappings().currentFrame, 0);
    EXPECT_EQ(d->mappings().currentFragment, 0);
    EXPECT_EQ(d.selected().pattern, 0);
    EXPECT_EQ(d.selected().x, -40);
    EXPECT_EQ(d.currentFrame().disabled, 0);
}

// Without edit mode, the fragment keys and M change nothing in the loaded frame 0 piece (pattern
// 0, x -40, shape 0x05). The frame key X still moves to frame 1.
TEST(EditingKeys, EditKeysNeedEditModeButFrameKeysDoNot) {
    EditorDriver d;
    d.start();
    d.run("load_mappings_s2 " + kDataDir + "frames.s2 0");
    d.hideConsole();
    d.tap({DIK::R, DIK::C, DIK::M, DIK::RIGHT, DIK::Q, DIK::V, DIK::B, DIK::E});
    EXPECT_EQ(d.selected().pattern, 0);
    EXPECT_EQ(d.selected().x, -40);
    EXPECT_EQ(d.selected().shape, 0x05);
    EXPECT_EQ(d->mappings().currentFragment, 0);
    EXPECT_EQ(d.currentFrame().disabled, 0);
    d.frame();
    d.tap(DIK::X);
    EXPECT_EQ(d->mappings().currentFrame, 1);
}

// S and X change the frame, and a change resets the fragment to 0. When S or X cannot move (frame
// 0, or the last frame 2), the fragment selection is kept. When both are pressed, S wins. A held X
// follows the D timing: it acts in frame 1 (to 1), pauses for frames 2 to 8, and acts in frame 9
// (to 2).
TEST(EditingKeys, FrameSelectionWithSAndX) {
    EditorDriver d;
    d.start();
    d.run("load_mappings_s2 " + kDataDir + "frames.s2 0");
    d.hideConsole();
    ASSERT_EQ(d->mappings().frameCount, 3);

    d.selectFragment(3);
    d.tap(DIK::S);  // frame 0: stays, selection kept
    EXPECT_EQ(d->mappings().currentFrame, 0);
    EXPECT_EQ(d->mappings().currentFragment, 3);
    d.frame();
    d.tap(DIK::X);
    EXPECT_EQ(d->mappings().currentFrame, 1);
    EXPECT_EQ(d->mappings().currentFragment, 0);
    d.frame();
    d.selectFragment(3);
    d.tap(DIK::S);  // frame 1: frame 0, fragment 0
    EXPECT_EQ(d->mappings().currentFrame, 0);
    EXPECT_EQ(d->mappings().currentFragment, 0);
    d.frame();

    d.selectFrame(2);  // the last frame
    d.selectFragment(5);
    d.tap(DIK::X);
    EXPECT_EQ(d->mappings().currentFrame, 2);
    EXPECT_EQ(d->mappings().currentFragment, 5);
    d.frame();

    d.selectFrame(2);
    d.tap({DIK::S, DIK::X});  // S first; X only when S did not act
    EXPECT_EQ(d->mappings().currentFrame, 1);
    d.frame();

    // Held X walks the frames with the same repeat as the editing keys.
    d.selectFrame(0);
    d.down(DIK::X);
    d.frames(9);
    EXPECT_EQ(d->mappings().currentFrame, 2);
}

// With no mappings loaded, X and S leave currentFrame at 0.
TEST(EditingKeys, FrameKeysDoNothingWithoutMappings) {
    EditorDriver d;
    d.start();
    d.hideConsole();
    d.tap(DIK::X);
    d.frame();
    d.tap(DIK::S);
    EXPECT_EQ(d->mappings().currentFrame, 0);
    EXPECT_FALSE(d->mappings().loaded());
}

// When M disables the frame, the other keys of that same frame still act. Q sets 0x0800 and R adds
// tile 1, giving 0x0801; RIGHT moves x from 0 to 1. V cannot raise the shape beyond 0x0F.
TEST(EditingKeys, MDisablesAndTheOtherKeysOfThatFrameStillAct) {
    EditorDriver d;
    d.startEditing();
    d.tap({DIK::M, DIK::Q, DIK::R, DIK::RIGHT, DIK::V});
    EXPECT_EQ(d.currentFrame().disabled, 1);
    EXPECT_EQ(d.selected().pattern, 0x0801);
    EXPECT_EQ(d.selected().x, 1);
    EXPECT_EQ(d.selected().shape, 0x0F);  // already at its largest
}

// The canvas pixels the disabled-frame message covers, drawn with the editor's own font.
IndexedImage disabledMessage(const Font& font, int frame) {
    // A 320 x 240 reference picture with only the message text, at (10, 112) in index 246, to
    // compare against the screen.
    IndexedImage image(320, 240);
    char text[64];
    std::snprintf(text, sizeof text, "frame %d disabled! press 'm' to enable.", frame);
    font.drawText(image, 10, 112, text, 246);
    return image;
}

// On a disabled frame, the editing keys do nothing. Only A and Z (offset), S and X (frame) and M
// (enable) act.
TEST(EditingKeys, DisabledFrameShowsItsMessageAndTakesOnlyMAZSX) {
    EditorDriver d;
    d.start();
    d.run("load_mappings_s2 " + kDataDir + "frames.s2 0");
    d.run("edit");
    d.hideConsole();
    d.selectFrame(1);
    d.setDisabled(true);
    d.selectFragment(0);
    // The selected piece's y, shape, pattern and x are taken before the key presses, so they can
    // be compared afterwards.
    const MappingFragment before = {{d.selected().y, d.selected().shape, d.selected().pattern, d.selected().x}, {}, 128};

    // Blink is on, so a missing outline below comes from the disabled frame and not from the blink
    // phase.
    d.setBlink(true);
    d.tap({DIK::D, DIK::C, DIK::F, DIK::V, DIK::Q, DIK::W, DIK::G, DIK::B, DIK::K4, DIK::R, DIK::K9, DIK::O, DIK::E,
           DIK::LEFT, DIK::RIGHT, DIK::UP, DIK::DOWN});
    const IndexedImage message = disabledMessage(*d->res.font, 1);
    int textPixels = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (message.pixel(x, y) != 246) continue;
            ++textPixels;
            ASSERT_EQ(d.screen().pixel(x, y), 246) << x << ", " << y;
        }
    }
    // Every text pixel of the reference is found on the screen. More than 100 of them shows the
    // message really drew.
    EXPECT_GT(textPixels, 100);
    // No outline, no status text, no sprite (the frame is not drawn while disabled).
    EXPECT_EQ(countIndex(d.screen(), 246), textPixels);
    // The region checked is x 0 to 256 across all 240 rows.
    EXPECT_EQ(countIndex(d.screen(), 247, 0, 0, 256, 240), 0);
    EXPECT_EQ(d.currentFrame().disabled, 1);
    EXPECT_EQ(d.selected().y, before.y);
    EXPECT_EQ(d.selected().shape, before.shape);
    EXPECT_EQ(d.selected().pattern, before.pattern);
    EXPECT_EQ(d.selected().x, before.x);
    EXPECT_EQ(d->mappings().currentFragment, 0);
    d.frame();

    d.tap({DIK::A, DIK::X});
    EXPECT_EQ(d->view.paletteLineOffset, 3);
    // Frame 2 comes in empty and therefore disabled too. The next frame shows the message for
    // frame 2.
    EXPECT_EQ(d->mappings().currentFrame, 2);  // frame 2 loads empty, hence disabled too
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 246), countIndex(disabledMessage(*d->res.font, 2), 246));
    d.tap({DIK::Z, DIK::S});
    EXPECT_EQ(d->view.paletteLineOffset, 0);
    EXPECT_EQ(d->mappings().currentFrame, 1);
    d.frame();

    // The press that enables the frame consumes that frame's keys, so R only acts on the following
    // press (pattern + 1).
    d.tap({DIK::M, DIK::R});  // M enables; nothing else acts in that frame
    EXPECT_EQ(d.currentFrame().disabled, 0);
    EXPECT_EQ(d.selected().pattern, before.pattern);
    d.frame();
    d.tap(DIK::R);
    EXPECT_EQ(d.selected().pattern, before.pattern + 1);
}

// The outline of the default fragment (4 x 4 tiles at the origin 160, 120): its top edge.
int topEdgePixels(EditorDriver& d, int left, int index) { return countIndex(d.screen(), index, left, 120, left + 32, 121); }

// With blink off, no 247 pixel appears in columns 0 to 191. In the frame where RIGHT moves x to 1,
// the outline is still drawn at 160 to 191. From the next frame it starts at 161, and column 160
// is empty.
TEST(EditingKeys, SelectionOutlineBlinksAndShowsThePositionBeforeTheArrows) {
    EditorDriver d;
    d.startEditing();
    d.run("aim");  // nothing else on the outline's rows
    d.run("display_status");
    d.setBlink(false);
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 247, 0, 0, 192, 240), 0);

    d.setBlink(true);
    d.down(DIK::RIGHT);
    d.frame();
    EXPECT_EQ(d.selected().x, 1);
    EXPECT_EQ(topEdgePixels(d, 160, 247), 32);  // still where it was before the move
    EXPECT_EQ(countIndex(d.screen(), 247, 160, 120, 161, 152), 32);
    EXPECT_EQ(countIndex(d.screen(), 247, 191, 120, 192, 152), 32);
    d.up(DIK::RIGHT);
    d.frame();
    EXPECT_EQ(topEdgePixels(d, 161, 247), 32);
    EXPECT_EQ(countIndex(d.screen(), 247, 160, 120, 161, 152), 0);

    // Setting priority draws the outline in 246 instead of 247. With blink off it disappears.
    d.tap(DIK::E);  // priority: the outline turns 246
    EXPECT_EQ(topEdgePixels(d, 161, 246), 32);
    d.setBlink(false);
    d.frame();
    EXPECT_EQ(topEdgePixels(d, 161, 246), 0);
}

}  // namespace
