// Finding the way: frame, fragment and frames; scale and the window; the tile strip; the
// mouse through the real editor, its pointer positions given in window pixels at every
// scale and in full screen.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "app/picture_layout.h"
#include "editor/tile_strip.h"
#include "support/scratch_directory.h"
#include "formats/tile_files.h"

namespace {

// Frame 0: fragment 0 a 2 x 2 piece at (-8, -8), fragment 1 a 4 x 4 piece at (-16, -16) under
// it, fragment 2 a 1 x 1 piece at (40, 0); frame 1 and frame 2 one default piece each.
void threeFrames(EditorDriver& d) {
    // Three fragments are set up in frame 0. Fragment 1 (4 x 4 tiles, -16..15 on both axes) lies
    // behind fragment 0 (2 x 2 tiles, -8..7). Fragment 2 is one tile covering x 40..47 and y 0..7.
    d.startEditing();
    d.setFragmentCount(3);
    d.selectFragment(0);
    d.edit([](Piece& f) {
        f.x = -8;
        f.y = -8;
        f.shape = 0x05;
    });
    d.selectFragment(1);
    d.edit([](Piece& f) {
        f.x = -16;
        f.y = -16;
        f.shape = 0x0F;
    });
    d.selectFragment(2);
    d.edit([](Piece& f) {
        f.x = 40;
        f.y = 0;
        f.shape = 0x00;
    });
    // Two inserted frames make three frames in all.
    d->object->insertFrame();
    d->object->insertFrame();
    // The selection ends on frame 0, fragment 2.
    d.select(0, 2);
}

// Mouse messages as the window sends them: positions in window pixels.
void mouse(EditorDriver& d, MessageKind kind, int x, int y, int button = MOUSE_LEFT) {
    // The message goes straight to handleMessage with window coordinates, as the window would send
    // it.
    Message message;
    message.kind = kind;
    message.x = x;
    message.y = y;
    message.button = button;
    d->handleMessage(message);
}

void wheel(EditorDriver& d, int steps) {
    Message message;
    message.kind = MessageKind::MouseWheel;
    // The wheel amount is carried in param; later tests show negative steps move to later frames.
    message.param = steps;
    d->handleMessage(message);
}

// The window pixel in the middle of picture pixel (x, y), for the window as it is now.
struct WindowPoint {
    int x;
    int y;
};
// The scale is the picture rect width over 320. The result is the centre of the scaled pixel. For
// full screen at 1024 x 768, the rect is (32, 24) at 3 times, so picture pixel (0, 0) maps to (33,
// 25).
WindowPoint windowPoint(EditorDriver& d, int x, int y) {
    int width = 0;
    int height = 0;
    d.platform.windowSize(width, height);
    const PictureRect rect = pictureRect(width, height, !d->windowed);
    const int scale = rect.width / 320;
    return WindowPoint{rect.x + x * scale + scale / 2, rect.y + y * scale + scale / 2};
}

// Layouts 0-3: the window at scales 1-4; 4: full screen on a 1024 x 768 display (3 times,
// from (32, 24)).
void useLayout(EditorDriver& d, int layout) {
    if (layout < 4) {
        ASSERT_TRUE(d->setWindowScale(layout + 1));
        return;
    }
    // The display size is set before the toggle, so full screen is laid out on 1024 x 768.
    d.platform.displayWidth = 1024;
    d.platform.displayHeight = 768;
    d->handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    ASSERT_FALSE(d->windowed);
}

// Press and release go in before one frame, so the frame sees a complete click.
void click(EditorDriver& d, int x, int y, int button = MOUSE_LEFT) {
    const WindowPoint at = windowPoint(d, x, y);
    mouse(d, MessageKind::MouseDown, at.x, at.y, button);
    mouse(d, MessageKind::MouseUp, at.x, at.y, button);
    d.frame();
}

// Presses at (x0, y0), moves to (x1, y1) over two frames, releases there: picture pixels.
void drag(EditorDriver& d, int x0, int y0, int x1, int y1, int button = MOUSE_LEFT) {
    const WindowPoint from = windowPoint(d, x0, y0);
    const WindowPoint to = windowPoint(d, x1, y1);
    mouse(d, MessageKind::MouseDown, from.x, from.y, button);
    d.frame();
    // The midpoint uses integer halves, so the drag passes through one extra position before
    // reaching its end.
    const WindowPoint half = windowPoint(d, (x0 + x1) / 2, (y0 + y1) / 2);
    mouse(d, MessageKind::MouseMove, half.x, half.y);
    d.frame();
    mouse(d, MessageKind::MouseMove, to.x, to.y);
    d.frame();
    mouse(d, MessageKind::MouseUp, to.x, to.y, button);
    d.frame();
}

// The picture takes the largest whole scale that fits and is centred. For 1920 x 1080: min(1920 /
// 320, 1080 / 240) = 4, giving 1280 x 960 at ((1920 - 1280) / 2, (1080 - 960) / 2) = (320, 60).
// When the screen is too small, as with 300 x 200, the scale stays 1 and the offsets go negative.
TEST(PictureLayout, PointerPositionsMapThroughTheScaleAndTheFullScreenBorder) {
    const struct {
        int width, height;
        bool fullScreen;
        PictureRect rect;
    } layouts[] = {
        {320, 240, false, {0, 0, 320, 240}},      {960, 720, false, {0, 0, 960, 720}},
        {1920, 1080, true, {320, 60, 1280, 960}}, {1024, 768, true, {32, 24, 960, 720}},
        {300, 200, true, {-10, -20, 320, 240}},
    };
    for (const auto& l : layouts) {
        const PictureRect r = pictureRect(l.width, l.height, l.fullScreen);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                  (std::vector<int>{l.rect.x, l.rect.y, l.rect.width, l.rect.height}))
            << l.width << "x" << l.height;
    }
    const PictureRect full = pictureRect(1920, 1080, true);  // 4 times, from (320, 60)
    EXPECT_EQ(windowToPicture(320, 60, full), (PicturePoint{0, 0}));
    EXPECT_EQ(windowToPicture(323, 63, full), (PicturePoint{0, 0}));
    EXPECT_EQ(windowToPicture(324, 64, full), (PicturePoint{1, 1}));
    EXPECT_EQ(windowToPicture(1599, 1019, full), (PicturePoint{319, 239}));
    // Window points left of or above the picture give -1, so the division rounds down rather than
    // towards zero.
    EXPECT_EQ(windowToPicture(319, 59, full), (PicturePoint{-1, -1}));  // the border, beside the picture
    // Points past the picture are not clamped: 1600 gives 320.
    EXPECT_EQ(windowToPicture(1600, 1020, full), (PicturePoint{320, 240}));
    EXPECT_EQ(windowToPicture(959, 719, pictureRect(960, 720, false)), (PicturePoint{319, 239}));
}

// Without mappings, each query answers "no mappings loaded!". Without an argument, frame and
// fragment print their usage. Out-of-range numbers report the valid range, and 0x0 is accepted as
// frame 0.
TEST(Navigation, FrameFragmentAndFramesSayWhereTheSelectionIs) {
    EditorDriver d;
    d.start();
    const struct {
        const char* line;
        const char* reply;
    } before[] = {
        {"frame 1", "no mappings loaded!\n\n"},
        {"fragment 0", "no mappings loaded!\n\n"},
        {"frames", "no mappings loaded!\n\n"},
        {"frame", "use:\nframe [number or label].\n\n"},
        {"fragment", "use:\nfragment [number].\n\n"},
    };
    for (const auto& c : before) EXPECT_EQ(d.run(c.line), c.reply) << c.line;
    d.run("create_mappings_s2");
    d.run("edit");
    d.run("inc_frame");
    d.run("inc_frame");
    d.run("add_fragment");
    d.setDisabled(true);
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"frames", "frame 0: 2 fragments, disabled <\nframe 1: 1 fragments\nframe 2: 1 fragments\n3 frames.\n\n"},
        {"frame 2", "frame 2 of 3 selected: 1 fragments.\n\n"},
        {"frames", "frame 0: 2 fragments, disabled\nframe 1: 1 fragments\nframe 2: 1 fragments <\n3 frames.\n\n"},
        {"frame 3", "error:\nthere are 3 frames: 0 to 2.\n\n"},
        {"frame -1", "error:\nthere are 3 frames: 0 to 2.\n\n"},
        {"frame 0x0", "frame 0 of 3 selected: 2 fragments, disabled.\n\n"},
        {"fragment 1", "fragment 1 of 2 in frame 0 selected.\n\n"},
        {"fragment 2", "error:\nframe 0 has 2 fragments: 0 to 1.\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.run(c.line), c.reply) << c.line;
    EXPECT_EQ(d->mappings().currentFragment, 1);
}

// The screenshot of frame 1 differs from frame 0 because its piece was moved to x 50. Taking a
// screenshot leaves the selection as it was. A second shot of the same frame repeats the same
// bytes.
TEST(Navigation, ABatchScreenshotShowsTheSelectedFrame) {
    scratch::ScratchDirectory dir;
    EditorDriver d;
    d.start();
    d->composeOnDemand = true;
    d.run("create_mappings_s2");
    d.run("edit");
    d.run("inc_frame");
    d.run("frame 1");
    d.edit([](Piece& f) { f.x = 50; });
    d.run("screenshot one.bmp");
    EXPECT_EQ(d->mappings().currentFrame, 1);  // the picture did not reset the selection
    d.run("frame 0");
    d.run("screenshot zero.bmp");
    EXPECT_NE(scratch::readBytes("one.bmp"), scratch::readBytes("zero.bmp"));
    d.run("frame 1");
    d.run("screenshot again.bmp");
    EXPECT_EQ(scratch::readBytes("one.bmp"), scratch::readBytes("again.bmp"));
}

// scale accepts exactly one whole number from 1 to 4. After the loop the scale is still 4, since
// every bad line was refused.
TEST(Navigation, ScaleSetsTheWindowSizeAndShiftEnterStillSwitchesOneAndTwo) {
    EditorDriver d;
    d.start();
    for (int scale = 1; scale <= 4; ++scale) {
        EXPECT_EQ(d.run("scale " + std::to_string(scale)), "window scale " + std::to_string(scale) + ": " +
                                                               std::to_string(320 * scale) + " x " +
                                                               std::to_string(240 * scale) + " pixels.\n\n");
        EXPECT_EQ(d.platform.scale, scale);
        d.frame();
        int width = 0;
        int height = 0;
        d.platform.windowSize(width, height);
        EXPECT_EQ(width, 320 * scale);
        EXPECT_EQ(height, 240 * scale);
    }
    for (const char* bad : {"scale", "scale 0", "scale 5", "scale 2x", "scale 1 2", "scale -1"}) {
        EXPECT_EQ(d.run(bad), "use:\nscale [1-4].\n\n") << bad;
    }
    EXPECT_EQ(d->windowScale, 4);
    // shift+enter: from any scale back to 1, from 1 to 2.
    d->handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_DOUBLE, 0});
    EXPECT_EQ(d->windowScale, 1);
    d->handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_DOUBLE, 0});
    EXPECT_EQ(d->windowScale, 2);
    // Full screen has no window scale.
    d->handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    EXPECT_EQ(d.run("scale 3"), "error:\nthe scale is that of the window;\nleave full screen first.\n\n");
    d->handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    EXPECT_EQ(d.run("scale 3"), "window scale 3: 960 x 720 pixels.\n\n");
}

// Where fragments 0 and 1 overlap, the click takes fragment 0. A click on no piece, such as x 48
// past fragment 2 or x -17 left of fragment 1, keeps the selection. The undo count stays at the 7
// left by the setup.
TEST(Mouse, ClickSelectsThePieceInFrontAtEveryScaleAndInFullScreen) {
    for (int layout = 0; layout < 5; ++layout) {
        EditorDriver d;
        threeFrames(d);
        useLayout(d, layout);
        SCOPED_TRACE(layout);
        click(d, 160 - 8, 120 - 8);  // the top-left pixel of fragment 0, over fragment 1
        EXPECT_EQ(d->mappings().currentFragment, 0);
        click(d, 160 + 15, 120 + 15);  // only fragment 1
        EXPECT_EQ(d->mappings().currentFragment, 1);
        click(d, 160 + 47, 120 + 7);  // fragment 2's last pixel
        EXPECT_EQ(d->mappings().currentFragment, 2);
        click(d, 160 + 48, 120 + 7);  // just past it: nothing there, the selection stays
        EXPECT_EQ(d->mappings().currentFragment, 2);
        click(d, 160 - 17, 120);
        EXPECT_EQ(d->mappings().currentFragment, 2);
        EXPECT_EQ(d->object->undoSteps(), 7u);  // clicks change nothing
    }
}

// The drag is measured in picture pixels, so at every layout fragment 2 moves by exactly (13, -7).
// The drag adds one undo step, and its undo restores (40, 0).
TEST(Mouse, ADragMovesThePieceByWholePixelsAsOneUndoStep) {
    for (int layout = 0; layout < 5; ++layout) {
        EditorDriver d;
        threeFrames(d);
        // Here the display is 1920 x 1080, so full screen is 4 times the picture, from (320, 60).
        d.platform.displayWidth = 1920;  // full screen here: 4 times, from (320, 60)
        d.platform.displayHeight = 1080;
        if (layout < 4) {
            useLayout(d, layout);
        } else {
            d->handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
        }
        SCOPED_TRACE(layout);
        const size_t steps = d->object->undoSteps();
        drag(d, 160 + 41, 120 + 3, 160 + 41 + 13, 120 + 3 - 7);
        EXPECT_EQ(d->mappings().currentFragment, 2);
        EXPECT_EQ(d.selected().x, 40 + 13);
        EXPECT_EQ(d.selected().y, 0 - 7);
        EXPECT_EQ(d->object->undoSteps(), steps + 1);
        EXPECT_EQ(d.run("undo"), "undone: moved fragment 2 of frame 0.\n\n");
        EXPECT_EQ(d.selected().x, 40);
        EXPECT_EQ(d.selected().y, 0);
    }
}

TEST(Mouse, DragsWrapAsTheArrowKeysDoAndNeedEditModeWithTheConsoleHidden) {
    EditorDriver d;
    d.startEditing("create_mappings_s1");
    d.edit([](Piece& f) {
        f.x = 120;
        f.y = 124;
        f.shape = 0;
    });
    // S1 keeps x in one signed byte; y is one everywhere.
    drag(d, 160 + 121, 120 + 125, 160 + 121 + 10, 120 + 125 + 6);
    EXPECT_EQ(d.selected().x, static_cast<int8_t>(130));
    EXPECT_EQ(d.selected().y, static_cast<int8_t>(130));

    const Piece before = d.selected().fields();
    d.toggleConsole();  // console shown: the mouse does nothing
    drag(d, 160 - 126, 120 - 126, 160, 120);
    wheel(d, -1);
    d.frame();
    EXPECT_EQ(d.selected().fields(), before);
    d.toggleConsole();
    // The edit command turns edit mode off here, and with it the right drag as well: originX stays
    // 160.
    d.run("edit");  // edit mode off: nothing either
    d.hideConsole();
    drag(d, 160 - 126, 120 - 126, 160, 120, MOUSE_RIGHT);
    EXPECT_EQ(d.selected().fields(), before);
    EXPECT_EQ(d->view.originX, 160);
}

TEST(Mouse, RightDragMovesTheOriginAndTheWheelStepsFrames) {
    EditorDriver d;
    threeFrames(d);
    d->setWindowScale(3);
    const Piece before = d.selected().fields();
    // A right drag from (100, 100) to (90, 130) moves the origin by (-10, +30), from (160, 120) to
    // (150, 150).
    drag(d, 100, 100, 90, 130, MOUSE_RIGHT);
    EXPECT_EQ(d->view.originX, 150);
    EXPECT_EQ(d->view.originY, 150);
    EXPECT_EQ(d.selected().fields(), before);  // the view, not the data
    EXPECT_EQ(d->object->undoSteps(), 7u);

    const struct {
        int steps;
        int frame;
    } turns[] = {{-1, 1}, {-1, 2}, {-1, 2}, {1, 1}, {3, 0}, {-2, 2}};
    for (const auto& t : turns) {
        wheel(d, t.steps);
        d.frame();
        EXPECT_EQ(d->mappings().currentFrame, t.frame) << t.steps;
    }
}

TEST(Mouse, ClickingTheTileStripSetsTheFirstTile) {
    scratch::ScratchDirectory dir;
    EditorDriver d;
    threeFrames(d);
    std::vector<uint8_t> tiles;
    for (int t = 0; t < 300; ++t)
        for (int i = 0; i < 32; ++i) tiles.push_back(static_cast<uint8_t>(t * 7 + i));
    scratch::writeBytes("tiles.bin", tiles);
    d.toggleConsole();
    EXPECT_EQ(d.run("tiles"), "tile strip on!\n\n");
    d.run("import_pattern tiles.bin raw");
    d.hideConsole();
    d->setWindowScale(2);
    // At scale 2, the strip cells are 8 picture pixels and 4 tiles wide. Column 2 of row 3 is tile
    // 3 * 4 + 2 = 14.
    click(d, 2 * 8 + 3, 3 * 8 + 5);  // column 2 of row 3
    EXPECT_EQ(d.selected().pattern & 0x7FF, 14);
    EXPECT_EQ(d.run("undo"), "undone: changed the tile of fragment 2 of frame 0.\n\n");
    EXPECT_EQ(d.selected().pattern & 0x7FF, 0);
    d.hideConsole();

    // The strip scrolls to show the selected piece's first tile, outlined.
    d.edit([](Piece& f) { f.pattern = 0x2000 | 250; });
    d.frame();
    // Tile 250 is in row 250 / 4 = 62. The strip scrolls just far enough to make that row its
    // bottom visible row.
    EXPECT_EQ(d->view.tileStripTop, 250 / 4 - STRIP_ROWS + 1);
    const int row = 250 / 4 - d->view.tileStripTop;
    const int column = 250 % 4;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < STRIP_WIDTH; ++x) {
            const int tile = (d->view.tileStripTop + y / 8) * 4 + x / 8;
            const bool edge = tile == 250 && (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7);
            const TilePosition p = PatternBank::tilePosition(tile);
            const int colour = d->vram().image.pixel(p.x + x % 8, p.y + y % 8);
            const int wanted = edge ? COLOR_OUTLINE : colour == 0 ? COLOR_BACKGROUND : 16 + colour;  // palette line 1
            ASSERT_EQ(d.screen().pixel(x, y), wanted) << x << "," << y;
        }
        // Column STRIP_WIDTH is a separator drawn in the title text colour down the whole height.
        ASSERT_EQ(d.screen().pixel(STRIP_WIDTH, y), COLOR_TITLE_TEXT);
    }
    EXPECT_EQ(row, STRIP_ROWS - 1);
    EXPECT_EQ(column, 2);
    // Clicking the tile the piece already uses leaves the pattern unchanged.
    click(d, column * 8 + 1, row * 8 + 1);  // its own tile: no change, no step
    EXPECT_EQ(d.selected().pattern, 0x2000 | 250);

    d.toggleConsole();
    EXPECT_EQ(d.run("tiles"), "tile strip off!\n\n");
}

}  // namespace
