// The create, delete, frame and fragment commands: checks in order, messages in full, the
// model after each, image-link bookkeeping and the storage limits.

#include "support/mappings_harness.h"

namespace mappings_test {
namespace {

using MappingCommands = MappingsHarness;

// Full reply of a create command when mappings are already loaded. The tests compare replies
// whole, so a change in wording or in the trailing blank lines breaks them.
const char* const ALREADY_LOADED =
    "mappings already loaded!\nuse \"delete_mappings\" to close the loaded mappings before you can load another one.\n\n";
// Success replies of inc_frame and dec_frame, compared whole in the tests below.
const char* const FRAME_ADDED = "\nframe successfully added\ninbetween the current selected frame\nand the next frame.\n\n";
const char* const FRAME_DELETED = "\nframe successfully deleted.\n\n";
// Success replies of add_fragment and del_fragment.
const char* const FRAGMENT_ADDED =
    "\nfragment successfully added\ninbetween the current selected fragment\nand the next fragment.\n\n";
const char* const FRAGMENT_DELETED = "\nfragment successfully deleted.\n\n";

// Each create variant leaves one frame holding one default fragment (shape 0F, the other fields
// zero) and sets the format. The third case shows the command word matched in upper case and
// trailing words ignored.
TEST_F(MappingCommands, CreateMakesOneFrameOfTheDefaultFragmentInEachFormat) {
    const struct {
        const char* line;
        MappingFormat format;
        const char* message;
    } cases[] = {
        {"create_mappings_s1", MappingFormat::S1, "Frame 1 has 1 number of fragments.\n\nsonic 1 mappings successfully created.\n\n"},
        {"create_mappings_s2", MappingFormat::S2, "Frame 1 has 1 number of fragments.\n\nsonic 2 mappings successfully created.\n\n"},
        {"CREATE_MAPPINGS_S3 extra words", MappingFormat::S3,
         "Frame 1 has 1 number of fragments.\n\nsonic 3 mappings successfully created.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh document per case is needed because create refuses while mappings are loaded.
        // The view is rebound so it reads the new document rather than the one just replaced.
        document = std::make_unique<SpriteObject>();
        mappings = ModelView{document.get()};
        EXPECT_EQ(run(c.line), c.message);
        EXPECT_EQ(mappings->format, c.format);
        // The describe text starts with the enum's integer value, 1 to 3 for S1 to S3. Then come
        // the frame count, the selected frame/fragment and the loaded flag, followed by one line
        // per frame.
        EXPECT_EQ(describe(*mappings), "format " + std::to_string(static_cast<int>(c.format)) +
                                           ", 1 frames, selected 0/0, loaded\n0: (0 0F 0000 0)\n");
        // The slot after the created frame stays unused, so create fills exactly one frame.
        EXPECT_FALSE(mappings->frames[1].inUse());
    }
}

// A refused create changes neither the format nor any frame, checked by comparing the whole
// describe text before and after.
TEST_F(MappingCommands, CreateWhileLoadedIsRefusedAndKeepsTheFormat) {
    run("create_mappings_s1");
    const std::string before = describe(*mappings);
    EXPECT_EQ(run("create_mappings_s2"), ALREADY_LOADED);
    EXPECT_EQ(mappings->format, MappingFormat::S1);
    EXPECT_EQ(describe(*mappings), before);
}

// Delete lists fragments frame by frame in slot order: 2 + 1 + 4 = 7 lines, with the disabled
// frame counting its one kept fragment. The format survives the delete, and a second delete finds
// nothing loaded.
TEST_F(MappingCommands, DeleteReportsEveryFragmentAndKeepsTheFormat) {
    fillMappings(*document, {2, 0, 4}, MappingFormat::S3);  // frame 1 disabled: one fragment kept
    EXPECT_EQ(run("delete_mappings"),
              "deleted fragment 0 of frame 0.\n"
              "deleted fragment 1 of frame 0.\n"
              "deleted fragment 0 of frame 1.\n"
              "deleted fragment 0 of frame 2.\n"
              "deleted fragment 1 of frame 2.\n"
              "deleted fragment 2 of frame 2.\n"
              "deleted fragment 3 of frame 2.\n"
              "\nmappings successfully deleted.\n\n");
    EXPECT_EQ(describe(*mappings), "format 3, 0 frames, selected 0/0, not loaded\n");
    // Every slot of frames is checked, not just the first frameCount, so nothing in use is left
    // past the count.
    for (const auto& frame : mappings->frames) EXPECT_FALSE(frame.inUse());
    EXPECT_EQ(run("delete_mappings"), "no mappings loaded!\n\n");
}

// Fragment 0 owns an image and fragment 1 links to index 0. After delete, each slot of frame 0 has
// dropped its private image and holds IMAGE_LINK_BANK.
TEST_F(MappingCommands, DeleteReleasesPrivateImages) {
    LoadedMappings loaded = numberedFrames({2}, MappingFormat::S1);
    loaded.frames[0].fragments[0].image = std::make_shared<IndexedImage>(8, 8);
    loaded.frames[0].fragments[0].imageLink = IMAGE_LINK_OWN;
    loaded.frames[0].fragments[1].imageLink = 0;
    document->load(std::move(loaded));
    // load turns the stored image into the fragment's privateImage; without it the release checked
    // below would prove nothing.
    ASSERT_NE(mappings->frames[0].fragments[0].privateImage, nullptr);
    run("delete_mappings");
    for (const auto& fragment : mappings->frames[0].fragments) {
        EXPECT_EQ(fragment.privateImage, nullptr);
        EXPECT_EQ(fragment.imageLink, IMAGE_LINK_BANK);
    }
    // A fresh create starts clean.
    run("create_mappings_s1");
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/0, loaded\n0: (0 0F 0000 0)\n");
}

// The edit-mode check runs before the loaded check. The same refusal comes with and without
// mappings, and the created frame is left as it was.
TEST_F(MappingCommands, EditCommandsNeedEditModeFirstEvenWithNothingLoaded) {
    for (const char* line : {"inc_frame", "dec_frame", "add_fragment", "del_fragment"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), "you are not in edit mode!\n\n");
    }
    run("create_mappings_s1");
    for (const char* line : {"inc_frame", "dec_frame", "add_fragment", "del_fragment"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), "you are not in edit mode!\n\n");
    }
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/0, loaded\n0: (0 0F 0000 0)\n");
}

// With edit mode on, the frame commands and the fragment commands word the missing-mappings case
// differently. None of them creates mappings, and the empty document reports format 1.
TEST_F(MappingCommands, EditCommandsWithNothingLoaded) {
    editMode = true;
    EXPECT_EQ(run("inc_frame"), "no mappings loaded!\n\n");
    EXPECT_EQ(run("dec_frame"), "no mappings loaded!\n\n");
    EXPECT_EQ(run("add_fragment"), "no mappings to add fragment to!\n\n");
    EXPECT_EQ(run("del_fragment"), "no mappings to delete fragment from!\n\n");
    EXPECT_EQ(describe(*mappings), "format 1, 0 frames, selected 0/0, not loaded\n");
}

// With frame 0 of K, L, M selected, the new frame goes in at index 1 and L, M move to 2 and 3,
// while the selection stays 0/0. numberedFrames writes each fragment's frame and position into its
// fields, which is how the lines tell the frames apart.
TEST_F(MappingCommands, IncFrameInsertsAfterTheSelection) {
    editMode = true;
    fillMappings(*document, {1, 2, 1}, MappingFormat::S1);  // K, L, M
    EXPECT_EQ(run("inc_frame"), FRAME_ADDED);
    EXPECT_EQ(describe(*mappings),
              "format 1, 4 frames, selected 0/0, loaded\n"
              "0: (0 05 0000 0)\n"
              "1: (0 0F 0000 0)\n"
              "2: (1 05 0100 0) (1 05 0101 1)\n"
              "3: (2 05 0200 0)\n");
    // Every slot of the new frame holds the default fragment, ready for add_fragment.
    for (const auto& fragment : mappings->frames[1].fragments) EXPECT_EQ(fragment.shape, 0x0F);

    // With the last of 4 frames selected, the new frame is appended at index 4. The selection
    // stays at 3 and slot 5 stays unused.
    document->select(3, mappings->currentFragment);
    EXPECT_EQ(run("inc_frame"), FRAME_ADDED);
    EXPECT_EQ(mappings->frameCount, 5);
    EXPECT_EQ(mappings->currentFrame, 3);
    EXPECT_TRUE(mappings->frames[4].inUse());
    EXPECT_FALSE(mappings->frames[5].inUse());
}

// In {1, 2} with frame 0 selected, frame 0 goes, frame 1 moves down to 0 and the selection stays
// at 0. A single remaining frame is refused.
TEST_F(MappingCommands, DecFrameRemovesTheSelectionAndSelectsTheFrameBefore) {
    editMode = true;
    fillMappings(*document, {1, 2}, MappingFormat::S2);
    EXPECT_EQ(run("dec_frame"), FRAME_DELETED);
    EXPECT_EQ(describe(*mappings), "format 2, 1 frames, selected 0/0, loaded\n0: (1 05 0100 0) (1 05 0101 1)\n");
    EXPECT_EQ(run("dec_frame"), "cannot delete the first frame!\n\n");
    EXPECT_EQ(mappings->frameCount, 1);

    // Deleting frame 2 of three moves the selection to frame 1 but keeps fragment index 2, and
    // empties slot 2.
    fillMappings(*document, {1, 2, 3}, MappingFormat::S2);
    document->select(2, 2);
    EXPECT_EQ(run("dec_frame"), FRAME_DELETED);
    EXPECT_EQ(describe(*mappings),
              "format 2, 2 frames, selected 1/2, loaded\n"
              "0: (0 05 0000 0)\n"
              "1: (1 05 0100 0) (1 05 0101 1)\n");
    EXPECT_FALSE(mappings->frames[2].inUse());
}

// With Q (index 1) selected, the default fragment goes in at index 2 and R moves to 3; the
// selection stays 0/1.
TEST_F(MappingCommands, AddFragmentInsertsAfterTheSelection) {
    editMode = true;
    fillMappings(*document, {3}, MappingFormat::S1);  // P, Q, R
    document->select(mappings->currentFrame, 1);
    EXPECT_EQ(run("add_fragment"), FRAGMENT_ADDED);
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/1, loaded\n0: (0 05 0000 0) (0 05 0001 1) (0 0F 0000 0) (0 05 0002 2)\n");
}

// A count of 0 gives a disabled frame holding one default fragment. Adding to it gives two default
// fragments, and the frame still prints as disabled.
TEST_F(MappingCommands, AddFragmentKeepsADisabledFrameDisabled) {
    editMode = true;
    fillMappings(*document, {0}, MappingFormat::S1);
    EXPECT_EQ(run("add_fragment"), FRAGMENT_ADDED);
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/0, loaded\n0 disabled: (0 0F 0000 0) (0 0F 0000 0)\n");
}

// Deleting P (index 0) moves Q to 0, and a frame's only fragment can't be deleted. Deleting the
// last of three, R at index 2, moves the selection back to 1.
TEST_F(MappingCommands, DelFragmentRemovesTheSelection) {
    editMode = true;
    fillMappings(*document, {2}, MappingFormat::S1);  // P, Q
    EXPECT_EQ(run("del_fragment"), FRAGMENT_DELETED);
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/0, loaded\n0: (0 05 0001 1)\n");
    EXPECT_EQ(run("del_fragment"), "cannot delete the first fragment!\n\n");
    EXPECT_EQ(mappings->frames[0].fragmentCount, 1);

    fillMappings(*document, {3}, MappingFormat::S1);
    document->select(mappings->currentFrame, 2);
    EXPECT_EQ(run("del_fragment"), FRAGMENT_DELETED);
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/1, loaded\n0: (0 05 0000 0) (0 05 0001 1)\n");
    EXPECT_EQ(mappings->frames[0].fragments[2].pattern, 0);  // the freed slot holds nothing stale
}

// Fragments A (own image), B (shows A's), C (own image), D (shows C's).
void linkFragments(SpriteObject& document) {
    // imageLink holds either IMAGE_LINK_OWN or the index of the fragment whose image is shown,
    // here A at 0 and C at 2.
    LoadedMappings loaded = numberedFrames({4}, MappingFormat::S1);
    auto& f = loaded.frames[0].fragments;
    f[0].image = std::make_shared<IndexedImage>(8, 8);
    f[0].imageLink = IMAGE_LINK_OWN;
    f[1].imageLink = 0;
    f[2].image = std::make_shared<IndexedImage>(16, 16);
    f[2].imageLink = IMAGE_LINK_OWN;
    f[3].imageLink = 2;
    // Closing first lets this helper run whether or not the fixture already holds mappings.
    if (document.mappings().loaded()) document.close();
    document.load(std::move(loaded));
}

// Collects imageLink of frame 0's first fragmentCount fragments in order, so slots past the count
// are ignored.
std::vector<int> links(const SpriteMappings& mappings) {
    std::vector<int> result;
    const auto& frame = mappings.frames[0];
    for (int k = 0; k < frame.fragmentCount; ++k) result.push_back(frame.fragments[static_cast<size_t>(k)].imageLink);
    return result;
}

// Trace from links {own, 0, own, 2}: adding after A shifts B, C, D up one, so D's link follows C
// from 2 to 3 and B's stays 0. In the expected lists, 255 sits where A and C own images and 128 on
// the new fragment.
TEST_F(MappingCommands, ImageLinksFollowInsertedAndRemovedFragments) {
    editMode = true;
    linkFragments(*document);
    // Kept as a raw pointer to check that the same image object moves with C rather than being
    // replaced.
    const IndexedImage* imageOfC = mappings->frames[0].fragments[2].privateImage.get();

    run("add_fragment");  // A, new, B, C, D
    EXPECT_EQ(links(*mappings), (std::vector<int>{255, 128, 0, 255, 3}));
    EXPECT_EQ(mappings->frames[0].fragments[3].privateImage.get(), imageOfC);

    // Removing A drops B's link to it and shifts D's link down with C.
    EXPECT_EQ(run("del_fragment"), FRAGMENT_DELETED);
    // With the selection still at 0, A is removed and new, B, C, D remain. B now reads 128 like
    // the new fragment, and D's link drops from 3 to 2 as C moves to index 2.
    EXPECT_EQ(links(*mappings), (std::vector<int>{128, 128, 255, 2}));
    EXPECT_EQ(mappings->frames[0].fragments[2].privateImage.get(), imageOfC);
    // Slot 0 now holds the new fragment, which has no image of its own.
    EXPECT_EQ(mappings->frames[0].fragments[0].privateImage, nullptr);

    // Removing a fragment without an image only shifts the links after it.
    document->select(mappings->currentFrame, 1);
    // Removing B at index 1 leaves new, C, D. C's image moves to index 1, D's link goes from 2 to
    // 1, and the selection falls back to 0.
    run("del_fragment");
    EXPECT_EQ(links(*mappings), (std::vector<int>{128, 255, 1}));
    EXPECT_EQ(mappings->frames[0].fragments[1].privateImage.get(), imageOfC);
    EXPECT_EQ(mappings->currentFragment, 0);
}

// Frame 1 owns an image. Once the frame is removed, the freed slot 1 holds no image and its link
// is back at IMAGE_LINK_BANK.
TEST_F(MappingCommands, DecFrameReleasesTheRemovedFramesImages) {
    editMode = true;
    LoadedMappings loaded = numberedFrames({1, 1}, MappingFormat::S1);
    loaded.frames[1].fragments[0].image = std::make_shared<IndexedImage>(8, 8);
    loaded.frames[1].fragments[0].imageLink = IMAGE_LINK_OWN;
    document->load(std::move(loaded));
    document->select(1, mappings->currentFragment);
    run("dec_frame");
    EXPECT_EQ(mappings->frames[1].fragments[0].privateImage, nullptr);
    EXPECT_EQ(mappings->frames[1].fragments[0].imageLink, IMAGE_LINK_BANK);
}

// With 256 one-fragment frames, the count the refusal names, inc_frame is refused while a middle
// frame is selected. The describe text stays unchanged.
TEST_F(MappingCommands, A257thFrameIsRefused) {
    editMode = true;
    fillMappings(*document, std::vector<int>(MAX_FRAMES, 1), MappingFormat::S1);
    document->select(100, mappings->currentFragment);
    const std::string before = describe(*mappings);
    EXPECT_EQ(run("inc_frame"), "cannot add a frame!\nthe mappings already hold 256 frames.\n\n");
    EXPECT_EQ(describe(*mappings), before);

    // One frame fewer, inserting after the last frame fills the last slot.
    run("dec_frame");
    // dec_frame removed frame 100, leaving 255 frames. Selecting index 254, now the last, makes
    // inc_frame append at 255.
    document->select(MAX_FRAMES - 2, mappings->currentFragment);
    EXPECT_EQ(run("inc_frame"), FRAME_ADDED);
    EXPECT_EQ(mappings->frameCount, MAX_FRAMES);
    EXPECT_EQ(mappings->frames[MAX_FRAMES - 1].fragments[0].shape, 0x0F);
}

// A frame of MAX_FRAGMENTS fragments, 128 by the refusal's text, refuses add_fragment with its
// last fragment selected and stays as it was.
TEST_F(MappingCommands, A129thFragmentIsRefused) {
    editMode = true;
    fillMappings(*document, {MAX_FRAGMENTS}, MappingFormat::S1);
    document->select(mappings->currentFrame, 127);
    const std::string before = describe(*mappings);
    EXPECT_EQ(run("add_fragment"), "cannot add a fragment!\nthe frame already holds 128 fragments.\n\n");
    EXPECT_EQ(describe(*mappings), before);

    // With room for one more, adding after the last fragment fills slot 127.
    run("del_fragment");
    // del_fragment took fragment 127, leaving 127. Re-selecting 126, the new last one, makes the
    // add fill slot 127.
    document->select(mappings->currentFrame, 126);
    EXPECT_EQ(run("add_fragment"), FRAGMENT_ADDED);
    EXPECT_EQ(mappings->frames[0].fragmentCount, MAX_FRAGMENTS);
    EXPECT_EQ(mappings->frames[0].fragments[127].shape, 0x0F);
}

TEST_F(MappingCommands, ASelectionPastTheFramesEndActsOnItsLastFragment) {
    // dec_frame keeps currentFragment, which can then lie past the new frame's fragments.
    editMode = true;
    fillMappings(*document, {2, 5}, MappingFormat::S1);
    // Selecting fragment 4 of the five-fragment frame 1 and then deleting frame 1 leaves frame 0
    // with two fragments but the selection at 0/4.
    document->select(1, 4);
    run("dec_frame");
    ASSERT_EQ(mappings->currentFragment, 4);
    // add_fragment acts as if the last fragment (index 1) were selected: the default fragment
    // lands at index 2 while the selection stays 0/4.
    EXPECT_EQ(run("add_fragment"), FRAGMENT_ADDED);
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/4, loaded\n0: (0 05 0000 0) (0 05 0001 1) (0 0F 0000 0)\n");
    // del_fragment removes the last fragment, index 2, and the selection drops by one to 0/3.
    EXPECT_EQ(run("del_fragment"), FRAGMENT_DELETED);
    EXPECT_EQ(describe(*mappings), "format 1, 1 frames, selected 0/3, loaded\n0: (0 05 0000 0) (0 05 0001 1)\n");

    // Selecting 127 on a two-fragment frame also appends: the count becomes 3 and slot 2 holds the
    // default shape.
    document->select(mappings->currentFrame, 127);
    run("add_fragment");
    EXPECT_EQ(mappings->frames[0].fragmentCount, 3);
    EXPECT_EQ(mappings->frames[0].fragments[2].shape, 0x0F);
}

}  // namespace
}  // namespace mappings_test
