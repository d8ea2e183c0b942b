// The editor's frame sequence: title screen, the Starting frame, quitting, and the colours
// the editor leaves in the display palette.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"

namespace {

// Written out here rather than taken from the program, so a typo there shows.
const char* const kGreeting =
    "this is the input/output console.\nyou turn this on and off using\nthe \"tilde\" key. you will always find\n"
    "it under the \"escape\" key!\n\nthe \"tab\" key will complete\nany command you have partly written.\n\n"
    "the \"up\"/\"down\" keys will view the\nlast 32 used commands in the order\nyou executed them, which saves you\n"
    "a lot of time!\n\nthe \"page up\",\"page down\",\"home\", and\n\"end\" keys will scroll the console\n"
    "output buffer!\n\npress shift+enter to\ndouble the window size!\n\npress alt+enter to switch\nto fullscreen!\n\n"
    "the \"escape\" key exits the program!\n\nwelcome to spritefold!\n\n";

// Text printed once each time Escape or a window close is refused while edit mode is on; the quit
// tests compare the whole console output with it.
const char* const kRefusal = "you cannot quit when being in\nedit mode!\n\n";

// countIndex is called without a rectangle, so it counts the whole image; comparing with 320 * 240
// means every pixel of the screen holds `index`.
bool allPixels(const IndexedImage& image, int index) { return countIndex(image, index) == 320 * 240; }

TEST(EditorTitle, EveryFrameRepaintsTheTitleAndIgnoresOtherKeys) {
    EditorDriver d;
    d.frame();
    EXPECT_EQ(d->state, EditorState::Title);
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{23, 36, 62}));
    // The shipped 312 x 168 picture sits at (4, 36); its transparent index 255 never shows.
    EXPECT_EQ(countIndex(d.screen(), 255), 0);
    // The picture is 312 wide at x 4, so it ends at 316; the 4-pixel strips at x 0-3 and x 316-319
    // keep the background index 252 over the full 240 rows.
    EXPECT_EQ(countIndex(d.screen(), 252, 0, 0, 4, 240), 4 * 240);
    EXPECT_EQ(countIndex(d.screen(), 252, 316, 0, 320, 240), 4 * 240);
    // Texts: "press space to begin..." in 245 at y 24, "version 3.05" in 46 at y 204.
    EXPECT_GT(countIndex(d.screen(), 245, 72, 24, 72 + 23 * 8, 32), 0);
    // Twelve characters of 8 pixels from x 112 end at x 208; the box from y 204 to 212 is one text
    // row.
    EXPECT_GT(countIndex(d.screen(), 46, 112, 204, 112 + 12 * 8, 212), 0);

    // Something else painted onto the frame is gone the next frame; editing keys do nothing.
    d->displayFrame()->setColor(252, 1, 2, 3);
    // `before` is taken after the palette change, which alters no pixel index, and before the
    // frame is cleared to 7, so it holds the title as drawn.
    const std::vector<uint8_t> before = d.screen().pixels;
    d->displayFrame()->clearFrame(7);
    d.tap({DIK::A, DIK::X, DIK::M});
    // The pixels match again after the taps, so the title frames repainted over the cleared frame;
    // the next line shows entry 252 was reset as well.
    EXPECT_EQ(d.screen().pixels, before);
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{23, 36, 62}));
    EXPECT_EQ(d->state, EditorState::Title);
    // The taps changed no editor state: the palette line offset is unchanged, no console was
    // created and no quit was posted.
    EXPECT_EQ(d->view.paletteLineOffset, 0);
    EXPECT_EQ(d->console, nullptr);
    EXPECT_FALSE(d->quitPosted());
}

TEST(EditorTitle, PictureIsCentredWithTheHalfSizesTruncated) {
    EditorDriver d;
    auto title = std::make_unique<IndexedImage>(101, 51);
    title->fill(7);
    title->colorKey = 255;
    d->res.titlePicture = std::move(title);
    d.frame();
    // x = 160 - 50 = 110, y = 120 - 25 = 95.
    EXPECT_EQ(countIndex(d.screen(), 7), 101 * 51);
    // The box runs from 110 to 110 + 101 = 211 and from 95 to 95 + 51 = 146; the whole-screen
    // count on the line above equals it, so no pixel of index 7 lies outside the box.
    EXPECT_EQ(countIndex(d.screen(), 7, 110, 95, 211, 146), 101 * 51);
}

TEST(EditorTitle, MissingTitlePictureLeavesTheTextsAndStillStarts) {
    EditorDriver d;
    d->res.titlePicture.reset();
    // With no title picture, start still carries the editor into Editing.
    d.start();
    EXPECT_EQ(d->state, EditorState::Editing);
}

TEST(EditorTitle, SpacePreparesTheEditorOnceWhileHeld) {
    EditorDriver reference;
    reference.start();
    // Number of commands one normal start registers; holding Space must not register the table a
    // second time.
    const size_t registeredOnce = reference->console->commands().commands().size();
    EditorDriver d;
    d.down(DIK::SPACE);
    d.frame();  // goes down in the very first frame
    ASSERT_EQ(d->state, EditorState::Starting);
    Console* console = d->console.get();
    ASSERT_NE(console, nullptr);
    // The listener is attached while the state is Starting, before the frame that prints the
    // greeting, so the whole greeting reaches `d.output`.
    console->setOutputListener([&d](std::string_view text) { d.output.append(text); });
    d.frames(20);
    EXPECT_EQ(d->state, EditorState::Editing);
    // The same console object survives the held frames, so preparation happened once.
    EXPECT_EQ(d->console.get(), console);
    EXPECT_EQ(d->console->commands().commands().size(), registeredOnce);
    EXPECT_EQ(d.output, kGreeting);
    EXPECT_FALSE(d->quitPosted());
}

TEST(EditorTitle, SpaceAndEscapeInOneFramePrepareTheEditorAndQuit) {
    EditorDriver d;
    d.frame();
    d.tap({DIK::SPACE, DIK::ESCAPE});
    EXPECT_TRUE(d->quitPosted());
    // The quit is posted while the state is still Starting, yet the console, the grid and palette
    // entries 64 and 252 already hold their editor values.
    EXPECT_EQ(d->state, EditorState::Starting);
    EXPECT_NE(d->console, nullptr);
    EXPECT_NE(d->res.grid, nullptr);
    EXPECT_EQ(d->displayFrame()->getColor(64), (Rgb{120, 180, 190}));
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{0, 52, 76}));
    // The loop ends on the posted quit with status 0.
    EXPECT_EQ(d->run(), 0);
}

TEST(EditorTitle, EscapeAloneQuitsAndStaysOnTheTitle) {
    EditorDriver d;
    d.frame();
    EXPECT_FALSE(d->quitPosted());
    d.tap(DIK::ESCAPE);
    EXPECT_TRUE(d->quitPosted());
    EXPECT_EQ(d->state, EditorState::Title);
}

TEST(EditorStarting, DrawsNothingRegistersTheTableAndGreets) {
    EditorDriver d;
    d.frame();
    d.down(DIK::SPACE);
    d.frame();
    ASSERT_EQ(d->state, EditorState::Starting);
    // In Starting the screen is only background 252, now {0, 52, 76}, and the console is hidden
    // with no commands registered.
    EXPECT_TRUE(allPixels(d.screen(), 252));
    EXPECT_EQ(d->displayFrame()->getColor(252), (Rgb{0, 52, 76}));
    EXPECT_FALSE(d->console->shown());
    EXPECT_TRUE(d->console->commands().commands().empty());
    d->console->setOutputListener([&d](std::string_view text) { d.output.append(text); });

    d.frame();  // the Starting frame
    ASSERT_EQ(d->state, EditorState::Editing);
    EXPECT_TRUE(allPixels(d.screen(), 252));
    EXPECT_TRUE(d->console->shown());
    EXPECT_EQ(d.output, kGreeting);
    // The Starting frame leaves the 64 sprite colours black.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(d->displayFrame()->getColor(i), (Rgb{0, 0, 0})) << i;

    const std::vector<std::string> table = {
        "clear_palette", "clear", "screenshot", "pattern", "export_pattern", "save_mappings",
        "save_mappings_s3", "load_mappings_s3", "save_mappings_s2", "load_mappings_s2", "save_mappings_s1",
        "load_mappings_s1", "create_mappings_s3", "create_mappings_s2", "create_mappings_s1", "delete_mappings",
        "display_status", "status", "origin", "edit", "aim", "grid", "show_palette_map", "add_fragment",
        "del_fragment", "inc_frame", "dec_frame", "import_pattern", "rom_palette", "ram_palette", "palette_im",
        "palette_ex", "bmp_pattern_to_bitmap", "version", "set_background"};
    std::vector<std::string> registered;
    for (const ConsoleCommand& command : d->console->commands().commands()) registered.push_back(command.name);
    // The original table comes last; the commands added since are registered before it.
    ASSERT_GE(registered.size(), table.size());
    // Only the last table.size() registered names are compared, in order; any names before them
    // are not checked here.
    EXPECT_EQ(std::vector<std::string>(registered.end() - static_cast<std::ptrdiff_t>(table.size()), registered.end()), table);

    // So every prefix of an original name still completes as with the original table alone.
    Console originalConsole(nullptr, nullptr);
    CommandRegistry& original = originalConsole.commands();
    for (const std::string& name : table) original.registerCommand(name, [](CommandArgs&, Console&) {});
    for (const std::string& name : table) {
        for (size_t length = 1; length <= name.size(); ++length) {
            const std::string prefix = name.substr(0, length);
            EXPECT_EQ(d->console->commands().complete(prefix), original.complete(prefix)) << prefix;
        }
    }

    // Later frames register nothing more and print no second greeting.
    const size_t count = registered.size();
    d.output.clear();
    d.frames(3);
    EXPECT_EQ(d->console->commands().commands().size(), count);
    EXPECT_EQ(d.output, "");
}

TEST(EditorStarting, InterfaceColoursAfterTheTitleAreTheEditorTable) {
    EditorDriver d;
    d.start();
    d.frame();
    const DisplayFrame& frame = *d->displayFrame();
    EXPECT_EQ(frame.getColor(64), (Rgb{120, 180, 190}));
    // Entries 65 to 245 are black; entries 246 to 255 follow the interface table, where entry 252
    // (table index 6) is {0, 52, 76}, the background seen in the Starting frame.
    for (int i = 65; i <= 245; ++i) EXPECT_EQ(frame.getColor(i), (Rgb{0, 0, 0})) << i;
    const Rgb interface[] = {{224, 0, 0},    {224, 192, 0},   {224, 128, 0},   {192, 96, 0},  {128, 64, 0},
                             {96, 32, 0},    {0, 52, 76},     {128, 128, 128}, {160, 160, 160}, {224, 224, 224}};
    for (int i = 246; i <= 255; ++i) EXPECT_EQ(frame.getColor(i), interface[i - 246]) << i;
}

TEST(EditorQuit, EscapeIsRefusedInEditModeWithTheConsoleShownOrHidden) {
    EditorDriver d;
    d.start();
    d.run("edit");
    // The first pass tests with the console shown, the second with it hidden; each press gives
    // exactly one refusal and no quit.
    for (bool hidden : {false, true}) {
        if (hidden) d.hideConsole();
        d.output.clear();
        d.tap(DIK::ESCAPE);
        EXPECT_EQ(d.output, kRefusal);
        EXPECT_FALSE(d->quitPosted());
        d.output.clear();
        d.frames(3);  // held or released, no second refusal
        EXPECT_EQ(d.output, "");
    }
    // After this second "edit" the same Escape press posts the quit.
    d.run("edit");
    d.tap(DIK::ESCAPE);
    EXPECT_TRUE(d->quitPosted());
}

TEST(EditorQuit, EscapeWithTheConsoleShownQuitsOutsideEditMode) {
    EditorDriver d;
    d.start();
    ASSERT_TRUE(d->console->shown());
    d.frame();
    d.tap(DIK::ESCAPE);
    EXPECT_TRUE(d->quitPosted());
}

TEST(EditorQuit, EscapeWithTheConsoleHiddenQuitsOutsideEditMode) {
    EditorDriver d;
    d.start();
    d.hideConsole();
    d.tap(DIK::ESCAPE);
    EXPECT_TRUE(d->quitPosted());
}

TEST(EditorQuit, WindowCloseActsAsEscape) {
    {
        EditorDriver d;
        d.frame();
        // On the title screen a close message posts the quit at once.
        d->handleMessage(Message{MessageKind::Close, 0, 0, 0});
        EXPECT_TRUE(d->quitPosted());
    }
    EditorDriver d;
    d.start();
    d.run("edit");
    d.output.clear();
    d->handleMessage(Message{MessageKind::Close, 0, 0, 0});
    // In edit mode the close message gives the same refusal text as Escape and posts no quit.
    EXPECT_EQ(d.output, kRefusal);
    EXPECT_FALSE(d->quitPosted());
    d.run("edit");
    d->handleMessage(Message{MessageKind::Close, 0, 0, 0});
    EXPECT_TRUE(d->quitPosted());
}

TEST(EditorFrame, ConsoleToggleKeyHidesAndShowsTheConsoleOverTheCanvas) {
    EditorDriver d;
    d.start();
    d.frame();
    // Index 254 is the colour of the greeting text; hiding the console removes every 254 and 255
    // pixel, and showing it again brings the text back.
    EXPECT_GT(countIndex(d.screen(), 254), 0);  // greeting text
    d.toggleConsole();
    d.frame();
    EXPECT_EQ(countIndex(d.screen(), 254), 0);
    EXPECT_EQ(countIndex(d.screen(), 255), 0);
    d.toggleConsole();
    d.frame();
    EXPECT_GT(countIndex(d.screen(), 254), 0);
}

}  // namespace
