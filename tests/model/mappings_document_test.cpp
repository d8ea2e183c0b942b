// The mappings document: every kind of change undone and redone exactly, selection brought
// back, bursts merged, the redo list cleared, the history bounded and unsaved changes known.

#include "support/mappings_harness.h"

#include <functional>
#include <memory>

#include "model/sprite_object.h"

namespace mappings_test {
namespace {

// Everything the model holds and a save writes, the selection aside (undo moves it to where
// a change happened; that has its own test).
std::string snapshot(const SpriteObject& document) {
    // Builds a text of the whole model and its S2 file bytes so that two states compare equal
    // exactly when undo or redo restored everything, while the selection is cut out.
    const SpriteMappings& m = document.mappings();
    std::string text = describe(m);
    // Cuts from ", selected" up to the next ", " after it, so "format 2, 2 frames, selected 0/0,
    // loaded" becomes "format 2, 2 frames, loaded"; the search for the end starts two characters
    // in so it skips the ", " that begins the match.
    text.erase(text.find(", selected"), text.find(", ", text.find(", selected") + 2) - text.find(", selected"));
    // Only loaded mappings are serialized; a failed serialization still yields a comparable text,
    // "unsavable", instead of ending the test.
    if (m.loaded()) {
        const auto bytes = serializeMappings(mappingsFileFrames(m), MappingFormat::S2);
        text += bytes ? hexString(*bytes) : "unsavable";
    }
    return text;
}

// Returns a copy of a fragment's fields shifted by dx and dy without touching the document, ready
// to pass to setFragment; the casts wrap to the int16 x and int8 y ranges.
Piece moved(const SpriteObject& d, int frame, int fragment, int dx, int dy) {
    Piece f = d.mappings().frames[static_cast<size_t>(frame)].fragments[static_cast<size_t>(fragment)].fields();
    f.x = static_cast<int16_t>(f.x + dx);
    f.y = static_cast<int8_t>(f.y + dy);
    return f;
}

// One undoable edit: a trace name, the edit applied to a loaded document, and the text undo and
// redo must both return for it.
struct ChangeCase {
    const char* name;
    std::function<void(SpriteObject&)> change;
    const char* what;  // the undo text
};

TEST(SpriteObject, EveryKindOfChangeUndoesAndRedoesExactly) {
    const ChangeCase cases[] = {
        {"move", [](SpriteObject& d) { d.setFragment(1, 1, moved(d, 1, 1, 3, -2)); }, "moved fragment 1 of frame 1"},
        {"shape",
         [](SpriteObject& d) {
             // Changing only the shape must still be one undoable step, named as a reshape.
             Piece f = d.mappings().frames[2].fragments[0].fields();
             f.shape = 0x0A;
             d.setFragment(2, 0, f);
         },
         "reshaped fragment 0 of frame 2"},
        {"flip",
         [](SpriteObject& d) {
             Piece f = d.mappings().frames[0].fragments[0].fields();
             // Toggling bit 0x0800 of the pattern is what the expected text names a flip.
             f.pattern ^= 0x0800;
             d.setFragment(0, 0, f);
         },
         "flipped fragment 0 of frame 0"},
        {"tile",
         [](SpriteObject& d) {
             Piece f = d.mappings().frames[0].fragments[0].fields();
             // Keeps the top five bits (mask 0xF800) and replaces the rest with tile 0x123, so
             // only the tile part of the pattern changes.
             f.pattern = static_cast<uint16_t>((f.pattern & 0xF800) | 0x123);
             d.setFragment(0, 0, f);
         },
         "changed the tile of fragment 0 of frame 0"},
        {"line and priority",
         [](SpriteObject& d) {
             Piece f = d.mappings().frames[0].fragments[0].fields();
             // Toggling the top three bits (0xE000) changes neither flip nor tile, and the
             // expected text is the plain "edited".
             f.pattern ^= 0xE000;
             d.setFragment(0, 0, f);
         },
         "edited fragment 0 of frame 0"},
        {"disable", [](SpriteObject& d) { d.setDisabled(2, true); }, "disabled frame 2"},
        {"enable", [](SpriteObject& d) { d.setDisabled(3, false); }, "enabled frame 3"},
        {"insert frame",
         [](SpriteObject& d) {
             // With frame 1 selected the new frame is named frame 2, so the insert lands after the
             // selected frame.
             d.select(1, 1);
             d.insertFrame();
         },
         "added frame 2"},
        {"delete frame",
         [](SpriteObject& d) {
             // The selection picks what is deleted; frame 2 here.
             d.select(2, 0);
             d.deleteFrame();
         },
         "deleted frame 2"},
        {"insert fragment",
         [](SpriteObject& d) {
             // With fragment 0 of frame 1 selected, the added fragment is named fragment 1.
             d.select(1, 0);
             d.insertFragment();
         },
         "added fragment 1 to frame 1"},
        {"delete fragment",
         [](SpriteObject& d) {
             d.select(2, 2);
             d.deleteFragment();
         },
         "deleted fragment 2 of frame 2"},
        {"close", [](SpriteObject& d) { d.close(); }, "deleted the mappings"},
    };
    // Each case gets a fresh document so no step or redo list from an earlier case leaks in.
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteObject document;
        document.load(numberedFrames({1, 2, 3, 0}, MappingFormat::S2));
        // Selecting (1, 1) first makes the change's effect on the selection irrelevant, since
        // snapshot leaves the selection out.
        document.select(1, 1);
        const std::string before = snapshot(document);
        c.change(document);
        const std::string after = snapshot(document);
        // Without this check a change that did nothing would pass every comparison below.
        ASSERT_NE(after, before);
        EXPECT_EQ(document.undo(), std::optional<std::string>(c.what));
        EXPECT_EQ(snapshot(document), before);
        // Redo must return to exactly the changed state, and the second undo proves the step
        // survived a redo.
        EXPECT_EQ(document.redo(), std::optional<std::string>(c.what));
        EXPECT_EQ(snapshot(document), after);
        EXPECT_EQ(document.undo(), std::optional<std::string>(c.what));
        EXPECT_EQ(snapshot(document), before);
    }
}

TEST(SpriteObject, CreateAndLoadUndoToNothingAndBack) {
    SpriteObject document;
    const std::string empty = snapshot(document);
    document.create(MappingFormat::S3);
    const std::string created = snapshot(document);
    EXPECT_EQ(document.undo(), std::optional<std::string>("created sonic 3 mappings"));
    // Undoing create goes back to the empty document, which snapshot shows as format 1 with no
    // frames.
    EXPECT_EQ(snapshot(document), "format 1, 0 frames, not loaded\n");  // the format before it
    EXPECT_EQ(document.redo(), std::optional<std::string>("created sonic 3 mappings"));
    EXPECT_EQ(snapshot(document), created);
    // The history now holds create and close; two undos remove both, and a third finds nothing.
    document.close();
    document.undo();
    document.undo();
    EXPECT_EQ(document.undo(), std::nullopt);

    LoadedMappings loaded = numberedFrames({2, 1}, MappingFormat::S1);
    loaded.origin.fileName = "obj.smp";
    document.load(std::move(loaded));
    const std::string load = snapshot(document);
    EXPECT_EQ(document.fileName(), "obj.smp");
    EXPECT_EQ(document.undo(), std::optional<std::string>("loaded obj.smp"));
    // Undoing the load leaves the document unloaded and forgets the file name with it.
    EXPECT_FALSE(document.mappings().loaded());
    EXPECT_EQ(document.fileName(), "");
    EXPECT_EQ(document.redo(), std::optional<std::string>("loaded obj.smp"));
    // Redo brings back both the frames and the name.
    EXPECT_EQ(snapshot(document), load);
    EXPECT_EQ(document.fileName(), "obj.smp");
    (void)empty;
}

// Two moves made at different selections; after each undo or redo the selection moves to where
// that step's change happened, whatever was selected just before.
TEST(SpriteObject, UndoRestoresTheSelectionWhereTheChangeHappened) {
    SpriteObject document;
    document.load(numberedFrames({1, 3, 2}, MappingFormat::S2));
    document.select(1, 2);
    document.setFragment(1, 2, moved(document, 1, 2, 1, 0));
    document.select(2, 1);
    document.setFragment(2, 1, moved(document, 2, 1, 0, 1));
    document.select(0, 0);
    document.undo();
    EXPECT_EQ(document.mappings().currentFrame, 2);
    EXPECT_EQ(document.mappings().currentFragment, 1);
    document.undo();
    EXPECT_EQ(document.mappings().currentFrame, 1);
    EXPECT_EQ(document.mappings().currentFragment, 2);
    document.select(0, 0);
    // A redo puts the selection back at the redone change, (1, 2), not where it stood before.
    document.redo();
    EXPECT_EQ(document.mappings().currentFrame, 1);
    EXPECT_EQ(document.mappings().currentFragment, 2);
}

// Two moves, one undone, leave one redo step; any new change must discard it.
TEST(SpriteObject, ANewChangeClearsTheRedoList) {
    SpriteObject document;
    document.load(numberedFrames({2}, MappingFormat::S2));
    document.setFragment(0, 0, moved(document, 0, 0, 1, 0));
    document.setFragment(0, 1, moved(document, 0, 1, 1, 0));
    document.undo();
    EXPECT_EQ(document.redoSteps(), 1u);
    document.setFragment(0, 0, moved(document, 0, 0, 5, 0));
    EXPECT_EQ(document.redoSteps(), 0u);
    EXPECT_EQ(document.redo(), std::nullopt);
    EXPECT_EQ(document.mappings().frames[0].fragments[1].x, 1);  // the undone move stays undone
}

// Calls sharing a burst key on the same fragment merge into one step; the base count holds the
// load's own step.
TEST(SpriteObject, ABurstOfOneKeyOnOneFragmentIsOneStep) {
    SpriteObject document;
    document.load(numberedFrames({2}, MappingFormat::S2));
    const size_t base = document.undoSteps();  // the load
    for (int i = 0; i < 20; ++i) document.setFragment(0, 0, moved(document, 0, 0, 1, 0), 7);
    EXPECT_EQ(document.undoSteps(), base + 1);
    // Another fragment, another burst, or a change after an undo start a new step.
    document.setFragment(0, 1, moved(document, 0, 1, 1, 0), 7);
    document.setFragment(0, 1, moved(document, 0, 1, 1, 0), 8);
    EXPECT_EQ(document.undoSteps(), base + 3);
    // Undo drops the key 8 step and the next call starts a fresh one with the same key instead of
    // merging, so the count is again base + 3.
    document.undo();
    document.setFragment(0, 1, moved(document, 0, 1, 1, 0), 8);
    EXPECT_EQ(document.undoSteps(), base + 3);
    // Undoing the two fragment 1 steps leaves the twenty-move burst as one step whose undo brings
    // x from 20 back to 0.
    document.undo();
    document.undo();
    EXPECT_EQ(document.undo(), std::optional<std::string>("moved fragment 0 of frame 0"));
    EXPECT_EQ(document.mappings().frames[0].fragments[0].x, 0);
    // A burst that comes back to where it began is no step at all; no change is none either.
    document.setFragment(0, 0, moved(document, 0, 0, 1, 0), 9);
    document.setFragment(0, 0, moved(document, 0, 0, -1, 0), 9);
    EXPECT_EQ(document.undoSteps(), base);
    // setFragment returns false for an edit that leaves the fragment as it is, and no step is
    // recorded.
    EXPECT_FALSE(document.setFragment(0, 0, moved(document, 0, 0, 0, 0), 10));
    EXPECT_EQ(document.undoSteps(), base);
}

// 5000 keyless moves are 5000 steps; y alternates +1 and -1 so it stays in range while x climbs to
// 5000.
TEST(SpriteObject, ThousandsOfStepsAreKeptAndUndoneInOrder) {
    SpriteObject document;
    document.load(numberedFrames({1}, MappingFormat::S3));
    const std::string start = snapshot(document);
    for (int i = 0; i < 5000; ++i) document.setFragment(0, 0, moved(document, 0, 0, 1, i % 2 == 0 ? 1 : -1));
    EXPECT_EQ(document.undoSteps(), 5001u);  // and the load
    EXPECT_EQ(document.mappings().frames[0].fragments[0].x, 5000);
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(document.undo());
    EXPECT_EQ(snapshot(document), start);
    // The history for 5001 steps must stay under 1 MiB, so each step holds far less than a copy of
    // the document.
    EXPECT_LT(document.historyBytes(), size_t{1} << 20);
}

// With MAX_HISTORY_STEPS + 10 moves plus the load there are MAX_HISTORY_STEPS + 11 steps; the 11
// oldest (the load and 10 moves) are dropped, so undoing everything stops at x = 10.
TEST(SpriteObject, TheHistoryIsBoundedOldestFirst) {
    SpriteObject document;
    document.load(numberedFrames({1}, MappingFormat::S3));
    const size_t steps = SpriteObject::MAX_HISTORY_STEPS + 10;
    for (size_t i = 0; i < steps; ++i) document.setFragment(0, 0, moved(document, 0, 0, 1, 0));
    EXPECT_EQ(document.undoSteps(), SpriteObject::MAX_HISTORY_STEPS);
    while (document.undo()) {
    }
    EXPECT_EQ(document.mappings().frames[0].fragments[0].x, 10);  // the ten oldest moves are gone
    EXPECT_TRUE(document.modified());                             // and the saved state with them
}

// modified() compares the current state with the last saved or loaded one, wherever undo and redo
// lead.
TEST(SpriteObject, KnowsWhatIsUnsaved) {
    SpriteObject document;
    EXPECT_FALSE(document.modified());
    document.load(numberedFrames({1}, MappingFormat::S1));
    EXPECT_FALSE(document.modified());
    document.setFragment(0, 0, moved(document, 0, 0, 1, 0));
    EXPECT_TRUE(document.modified());
    document.undo();
    EXPECT_FALSE(document.modified());
    document.redo();
    // Saving at the redone state makes that the saved state and takes the origin's file name.
    document.markMappingsSaved(namedOrigin("saved.smp"));
    EXPECT_FALSE(document.modified());
    EXPECT_EQ(document.fileName(), "saved.smp");
    // Undo from the saved state is unsaved again, and redo returns to it.
    document.undo();
    EXPECT_TRUE(document.modified());
    document.redo();
    EXPECT_FALSE(document.modified());
    document.close();  // closing unsaved or saved mappings is itself a change
    EXPECT_TRUE(document.modified());

    // A newly created document counts as saved.
    SpriteObject fresh;
    fresh.create(MappingFormat::S2);
    EXPECT_FALSE(fresh.modified());
}

// replacing takes ownership of the old document and gives back a new one that reuses the same
// mappings storage but is reset to a fresh, empty state.
TEST(SpriteObject, AReplacingDocumentStartsEmptyInTheOldStorage) {
    auto document = std::make_unique<SpriteObject>();
    LoadedMappings loaded = numberedFrames({3, 1, 2}, MappingFormat::S3);
    loaded.origin.fileName = "obj.smp";
    document->load(std::move(loaded));
    document->setFragment(2, 1, moved(*document, 2, 1, 5, 5));
    document->select(2, 1);
    const SpriteMappings* storage = &document->mappings();

    const auto replaced = SpriteObject::replacing(std::move(document));
    // Same address: the storage is reused, not reallocated.
    EXPECT_EQ(&replaced->mappings(), storage);
    const SpriteObject fresh;
    EXPECT_EQ(snapshot(*replaced), snapshot(fresh));
    EXPECT_EQ(replaced->mappings().currentFrame, 0);
    EXPECT_EQ(replaced->mappings().currentFragment, 0);
    EXPECT_EQ(replaced->fileName(), "");
    EXPECT_FALSE(replaced->modified());
    EXPECT_EQ(replaced->undo(), std::nullopt);
    // Every frame in the reused storage is cleared, including fragment 1 of frame 2 moved above.
    for (const MappingFrame& frame : replaced->mappings().frames) {
        EXPECT_FALSE(frame.inUse());
        EXPECT_EQ(frame.sourceRecord, -1);
        EXPECT_EQ(frame.fragments[1].fields(), Piece{});
    }
}

// A two-player word read from the file survives edits that leave the pattern alone, is dropped
// once the pattern changes, and comes back on undo.
TEST(SpriteObject, AChangedPatternDropsTheTwoPlayerWordAFileGave) {
    SpriteObject document;
    LoadedMappings loaded = numberedFrames({1}, MappingFormat::S2);
    loaded.frames[0].fragments[0].fields.twoPlayer = 0x1234;
    document.load(std::move(loaded));
    document.setFragment(0, 0, moved(document, 0, 0, 4, 0));
    EXPECT_TRUE(document.mappings().frames[0].fragments[0].twoPlayer.has_value());
    Piece f = document.mappings().frames[0].fragments[0].fields();
    f.pattern = 0x0042;
    document.setFragment(0, 0, f);
    EXPECT_FALSE(document.mappings().frames[0].fragments[0].twoPlayer.has_value());
    document.undo();
    EXPECT_TRUE(document.mappings().frames[0].fragments[0].twoPlayer.has_value());
    EXPECT_EQ(document.mappings().frames[0].fragments[0].twoPlayer, 0x1234);
}

TEST_F(MappingsHarness, UndoAndRedoCommandsNameTheStep) {
    // The harness console gets undo and redo commands bound to its document, so their printed
    // output can be checked.
    console_.commands().registerCommand("undo", [this](CommandArgs&, Console& c) { undoCommand(*document, c); });
    console_.commands().registerCommand("redo", [this](CommandArgs&, Console& c) { redoCommand(*document, c); });
    EXPECT_EQ(run("undo"), "nothing to undo!\n\n");
    run("create_mappings_s2");
    // Edit mode is turned on before inc_frame; the undo text then shows inc_frame recorded as
    // adding frame 1.
    editMode = true;
    run("inc_frame");
    EXPECT_EQ(run("undo"), "undone: added frame 1.\n\n");
    EXPECT_EQ(run("redo"), "redone: added frame 1.\n\n");
    EXPECT_EQ(run("redo"), "nothing to redo!\n\n");
    run("delete_mappings");
    EXPECT_EQ(run("undo"), "undone: deleted the mappings.\n\n");
    // After undoing the delete, the two frames from create and the redone add are back.
    EXPECT_EQ(describe(*mappings), "format 2, 2 frames, selected 0/0, loaded\n0: (0 0F 0000 0)\n1: (0 0F 0000 0)\n");
}

}  // namespace
}  // namespace mappings_test
