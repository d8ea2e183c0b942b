// Undo and redo from the keyboard, inert letters under Ctrl, and no work lost to one key:
// the real editor driven frame by frame.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "support/mappings_harness.h"
#include "formats/mappings_layout.h"

namespace {

// What a save in S2 would write: every field of every frame.
std::vector<uint8_t> savedBytes(EditorDriver& d) {
    // A failed serialization gives an empty vector.
    const auto bytes = serializeMappings(mappingsFileFrames(d->mappings()), MappingFormat::S2);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

void undoKeys(EditorDriver& d) {
    // Ctrl+Z is held for one frame; the extra frame lets the release be seen before the next keys.
    d.tap({DIK::LCONTROL, DIK::Z});
    d.frame();
}
// The parity of the key code picks between the two redo chords.
void redoKeys(EditorDriver& d, bool withShiftZ) {
    if (withShiftZ) {
        d.tap({DIK::LCONTROL, DIK::LSHIFT, DIK::Z});
    } else {
        d.tap({DIK::RCONTROL, DIK::Y});
    }
    d.frame();
}

TEST(EditorUndo, EveryEditingKeyIsOneStepThatUndoesAndRedoes) {
    const int keys[] = {DIK::Q, DIK::W,  DIK::E, DIK::R,     DIK::K4,    DIK::T,  DIK::K9, DIK::F,
                        DIK::B, DIK::UP, DIK::DOWN, DIK::LEFT, DIK::RIGHT, DIK::M};
    for (int key : keys) {
        SCOPED_TRACE(key);
        EditorDriver d;
        d.startEditing();
        // With a second fragment selected, undo must restore the bytes while keeping fragment 1
        // selected.
        d.run("add_fragment");
        d.selectFragment(1);
        const std::vector<uint8_t> before = savedBytes(d);
        d.tap(key);
        d.frame();
        const std::vector<uint8_t> after = savedBytes(d);
        // The key must change something; otherwise the undo check would prove nothing.
        ASSERT_NE(after, before);
        undoKeys(d);
        EXPECT_EQ(savedBytes(d), before);
        EXPECT_EQ(d->mappings().currentFragment, 1);
        redoKeys(d, key % 2 == 0);
        EXPECT_EQ(savedBytes(d), after);
    }
}

TEST(EditorUndo, AHeldKeysBurstIsOneStep) {
    EditorDriver d;
    d.startEditing();
    d.output.clear();
    d.down(DIK::RIGHT);
    // 1 action plus frames 9-20 (12 actions) gives 13 pixels in total.
    d.frames(20);  // acts in frame 1, then every frame from the 9th: 13 pixels
    d.up(DIK::RIGHT);
    d.frame();
    EXPECT_EQ(d.selected().x, 13);
    undoKeys(d);
    // A single undo takes back the whole held burst.
    EXPECT_EQ(d.selected().x, 0);
    EXPECT_EQ(d.output, "undone: moved fragment 0 of frame 0.\n\n");
    undoKeys(d);
    undoKeys(d);
    // The second undo removes the creation, and the third finds the history empty.
    EXPECT_EQ(d.output, "undone: moved fragment 0 of frame 0.\n\nundone: created sonic 2 mappings.\n\n"
                        "nothing to undo!\n\n");
}

TEST(EditorUndo, WhileCtrlIsDownLettersAndDigitsDoNotEdit) {
    EditorDriver d;
    d.start();
    d.run("create_mappings_s2");
    d.run("edit");
    d.run("inc_frame");
    d.hideConsole();
    const std::vector<uint8_t> before = savedBytes(d);
    d.down(DIK::LCONTROL);
    d.frame();
    // Z is left out here because under Ctrl it undoes.
    for (int key : {DIK::Q, DIK::W, DIK::E, DIK::R, DIK::K4, DIK::F, DIK::B, DIK::M, DIK::A, DIK::X, DIK::C}) {
        d.tap(key);
        d.frame();
    }
    EXPECT_EQ(savedBytes(d), before);
    EXPECT_EQ(d->view.paletteLineOffset, 0);
    EXPECT_EQ(d->mappings().currentFrame, 0);
    // Ctrl+Z undoes (the inserted frame) and does not also step the palette line as Z would.
    d.tap(DIK::Z);
    d.frame();
    EXPECT_EQ(d->mappings().frameCount, 1);
    EXPECT_EQ(d->view.paletteLineOffset, 0);
    // Arrows are no letters: they still move the piece.
    d.tap(DIK::RIGHT);
    EXPECT_EQ(d.selected().x, 1);
    d.up(DIK::LCONTROL);
    d.frame();
    d.tap(DIK::A);
    // After Ctrl is released, A acts again and moves the offset from 0 to 3.
    EXPECT_EQ(d->view.paletteLineOffset, 3);
}

TEST(EditorUndo, UndoKeysActOnlyWhereTheEditingKeysAct) {
    EditorDriver d;
    d.startEditing();
    d.tap(DIK::Q);
    d.frame();
    const std::vector<uint8_t> flipped = savedBytes(d);
    d.toggleConsole();  // shown: keys go to the command line
    // While the console is shown, Ctrl+Z is typing and leaves the mappings alone.
    undoKeys(d);
    EXPECT_EQ(savedBytes(d), flipped);
    d.hideConsole();
    d.run("edit");  // edit mode off
    undoKeys(d);
    EXPECT_EQ(savedBytes(d), flipped);
    d.run("edit");
    undoKeys(d);
    // Only with the console hidden and edit mode on does the undo act.
    EXPECT_NE(savedBytes(d), flipped);
}

TEST(EditorUndo, EscapeWithUnsavedChangesAsksOnce) {
    EditorDriver d;
    d.startEditing();
    d.tap(DIK::Q);
    d.frame();
    d.run("edit");
    d.output.clear();
    d.tap(DIK::ESCAPE);
    EXPECT_FALSE(d->quitPosted());
    EXPECT_EQ(d.output, "unsaved changes! press escape again to quit\nwithout saving.\n\n");
    // A change in between asks again.
    d.run("undo");
    d.run("redo");
    d.output.clear();
    d.frame();
    d.tap(DIK::ESCAPE);
    EXPECT_FALSE(d->quitPosted());
    EXPECT_EQ(d.output, "unsaved changes! press escape again to quit\nwithout saving.\n\n");
    d.frame();
    d.tap(DIK::ESCAPE);
    EXPECT_TRUE(d->quitPosted());
}

TEST(EditorUndo, TheCloseButtonFollowsTheSameRule) {
    EditorDriver d;
    d.startEditing();
    d.tap(DIK::R);
    d.frame();
    d.run("edit");
    Message close;
    close.kind = MessageKind::Close;
    // The first close only warns while changes are unsaved.
    d->handleMessage(close);
    EXPECT_FALSE(d->quitPosted());
    d->handleMessage(close);
    EXPECT_TRUE(d->quitPosted());

    // Saved work quits at once.
    EditorDriver saved;
    saved.startEditing();
    saved.tap(DIK::R);
    saved.frame();
    saved.run("edit");
    // Marking the mappings saved leaves nothing unsaved, so a single close quits.
    saved->object->markMappingsSaved(mappings_test::namedOrigin("somewhere.smp"));
    saved->handleMessage(close);
    EXPECT_TRUE(saved->quitPosted());
}

TEST(EditorUndo, TheCaptionNamesTheFileAndMarksUnsavedChanges) {
    EditorDriver d;
    d.start();
    d.frame();
    // The caption is set only once something changes.
    EXPECT_EQ(d.platform.caption, "");  // nothing changed since the window opened
    d.run("create_mappings_s2");
    d.frame();
    EXPECT_EQ(d.platform.caption, "Spritefold 3 Cobalt Edition - untitled");
    d.run("edit");
    d.hideConsole();
    d.tap(DIK::Q);
    d.frame();
    EXPECT_EQ(d.platform.caption, "Spritefold 3 Cobalt Edition - untitled*");
    d->object->markMappingsSaved(mappings_test::namedOrigin("obj.smp"));
    d.frame();
    EXPECT_EQ(d.platform.caption, "Spritefold 3 Cobalt Edition - obj.smp");
    d.run("delete_mappings");
    d.frame();
    // With no mappings, the caption carries no file name at all.
    EXPECT_EQ(d.platform.caption, "Spritefold 3 Cobalt Edition");
}

}  // namespace
