/*
 * Console commands that change the shape of sprite mappings: creating and deleting them all, and
 * inserting and removing frames and fragments in fixed-size arrays. Each command checks its
 * preconditions through the helpers at the top, which print a reason and stop. Insertions shift
 * the following slots up one with move_backward; removals shift them down with move, then reset
 * the freed last slot. Fragment commands also renumber imageLink values so that links follow the
 * fragments they name. Selections are clamped before use, because removals can leave them past the
 * end.
 */
#include "mappings/mapping_commands.h"

#include <algorithm>
#include <iterator>

#include "mappings/mapping_messages.h"

namespace {

constexpr const char* NOT_IN_EDIT_MODE = "you are not in edit mode!\n\n";

// The enum's underlying value is the number printed in the "sonic %d" messages.
int formatNumber(MappingFormat format) { return static_cast<int>(format); }

// The selected frame slot, or null when the selection names no slot in use.
MappingFrame* currentFrameInUse(SpriteMappings& mappings) {
    // A selection outside the frame array gives null rather than an index past it.
    if (mappings.currentFrame < 0 || mappings.currentFrame >= MAX_FRAMES) return nullptr;
    MappingFrame& frame = mappings.frames[static_cast<size_t>(mappings.currentFrame)];
    return frame.inUse() ? &frame : nullptr;
}

// The selected frame for a fragment command, or null after printing why there is none:
// edit mode off, or no frame in use to work on.
MappingFrame* frameToEdit(SpriteMappings& mappings, bool editMode, Console& console, const char* noFrame) {
    if (!editMode) {
        console.print(NOT_IN_EDIT_MODE);
        return nullptr;
    }
    MappingFrame* frame = currentFrameInUse(mappings);
    if (frame == nullptr) console.print(noFrame);
    return frame;
}

// Whether a frame command may run: edit mode on and mappings loaded; prints why not.
bool mayEditFrames(const SpriteMappings& mappings, bool editMode, Console& console) {
    if (!editMode) {
        console.print(NOT_IN_EDIT_MODE);
        return false;
    }
    if (!mappings.loaded()) {
        console.print(NO_MAPPINGS_LOADED);
        return false;
    }
    return true;
}

// The selected frame's index, kept inside the frames in use even if the selection strayed.
size_t clampedCurrentFrame(const SpriteMappings& mappings) {
    // With 3 frames, a selection of 7 gives 2 and -1 gives 0. With no frames, the upper bound is
    // max(-1, 0) = 0.
    return static_cast<size_t>(std::clamp<int32_t>(mappings.currentFrame, 0, std::max(mappings.frameCount - 1, 0)));
}

}  // namespace

void createMappingsCommand(SpriteMappings& mappings, MappingFormat format, Console& console) {
    if (mappings.loaded()) {
        console.print(MAPPINGS_ALREADY_LOADED);
        return;
    }
    mappings.format = format;
    MappingFrame& frame = mappings.frames[0];
    // Assigning a fresh MappingFrame clears whatever slot 0 held before it is filled.
    frame = MappingFrame{};
    frame.fragmentCount = 1;
    frame.fragments[0] = defaultFragment();
    mappings.frameCount = 1;
    mappings.currentFrame = 0;
    mappings.currentFragment = 0;
    console.print("Frame 1 has 1 number of fragments.\n");
    console.printf("\nsonic %d mappings successfully created.\n\n", formatNumber(format));
}

void deleteMappingsCommand(SpriteMappings& mappings, Console& console) {
    if (!mappings.loaded()) {
        console.print(NO_MAPPINGS_LOADED);
        return;
    }
    for (size_t i = 0; i < mappings.frames.size(); ++i) {
        MappingFrame& frame = mappings.frames[i];
        if (!frame.inUse()) continue;
        // Capped at MAX_FRAGMENTS so that the report never counts past the fragment array.
        const int count = std::min<int>(frame.fragmentCount, MAX_FRAGMENTS);
        for (int k = 0; k < count; ++k) console.printf("deleted fragment %d of frame %d.\n", k, static_cast<int>(i));
        frame = MappingFrame{};  // releases every private image and marks the slot free
    }
    mappings.frameCount = 0;
    mappings.currentFrame = 0;
    mappings.currentFragment = 0;
    console.print("\nmappings successfully deleted.\n\n");
}

void incFrameCommand(SpriteMappings& mappings, bool editMode, Console& console) {
    if (!mayEditFrames(mappings, editMode, console)) return;
    // Refusing at MAX_FRAMES keeps slot frameCount free for the shift below.
    if (mappings.frameCount >= MAX_FRAMES) {
        console.print("cannot add a frame!\nthe mappings already hold 256 frames.\n\n");
        return;
    }
    // For example, with 4 frames and frame 1 selected, the new frame goes to slot 2, and frames 2
    // and 3 move to 3 and 4.
    const size_t inserted = clampedCurrentFrame(mappings) + 1;
    auto& frames = mappings.frames;
    const auto first = frames.begin() + static_cast<std::ptrdiff_t>(inserted);
    const auto last = frames.begin() + mappings.frameCount;
    // Moving backward from the end keeps the overlapping ranges intact.
    std::move_backward(first, last, std::next(last));
    // The moved-from slot at the insertion point is refilled: every fragment reset, one fragment
    // counted, and the frame enabled.
    MappingFrame& frame = *first;
    for (auto& fragment : frame.fragments) fragment = defaultFragment();
    frame.fragmentCount = 1;
    frame.disabled = 0;
    ++mappings.frameCount;
    console.print("\nframe successfully added\ninbetween the current selected frame\nand the next frame.\n\n");
}

void decFrameCommand(SpriteMappings& mappings, bool editMode, Console& console) {
    if (!mayEditFrames(mappings, editMode, console)) return;
    if (mappings.frameCount < 2) {
        console.print("cannot delete the first frame!\n\n");
        return;
    }
    const size_t removed = clampedCurrentFrame(mappings);
    auto& frames = mappings.frames;
    // For example, with 4 frames and frame 1 removed, frames 2 and 3 move to 1 and 2, and slot 3
    // is reset.
    const auto last = frames.begin() + mappings.frameCount;
    // Moving over the removed frame releases its private images.
    std::move(frames.begin() + static_cast<std::ptrdiff_t>(removed) + 1, last, frames.begin() + static_cast<std::ptrdiff_t>(removed));
    *std::prev(last) = MappingFrame{};
    --mappings.frameCount;
    // The selection steps back one unless it is already 0, and then names the frame before the
    // removed one.
    if (mappings.currentFrame > 0) --mappings.currentFrame;
    console.print("\nframe successfully deleted.\n\n");
}

void addFragmentCommand(SpriteMappings& mappings, bool editMode, Console& console) {
    MappingFrame* frame = frameToEdit(mappings, editMode, console, "no mappings to add fragment to!\n\n");
    if (frame == nullptr) return;
    const int count = frame->fragmentCount;
    if (count >= MAX_FRAGMENTS) {
        console.print("cannot add a fragment!\nthe frame already holds 128 fragments.\n\n");
        return;
    }
    // A selection past the frame's end (left by dec_frame) appends instead of leaving a gap.
    const int inserted = std::clamp(mappings.currentFragment + 1, 0, count);
    auto& fragments = frame->fragments;
    // For example, with 3 fragments and selection 1, the new fragment goes in at 2; a selection of
    // 9 clamps to 3, the end.
    const auto first = fragments.begin() + inserted;
    const auto last = fragments.begin() + count;
    std::move_backward(first, last, std::next(last));
    *first = defaultFragment();
    frame->fragmentCount = static_cast<uint8_t>(count + 1);
    // Links follow the fragments they name.
    for (int k = 0; k <= count; ++k) {
        uint8_t& link = fragments[static_cast<size_t>(k)].imageLink;
        // A link at or past the insertion point goes up one, and a link to 2 becomes 3 when
        // inserting at 2. The new fragment's own link is skipped, and values of MAX_FRAGMENTS or
        // more are left as they are.
        if (k != inserted && link >= inserted && link < MAX_FRAGMENTS) ++link;
    }
    console.print("\nfragment successfully added\ninbetween the current selected fragment\nand the next fragment.\n\n");
}

void delFragmentCommand(SpriteMappings& mappings, bool editMode, Console& console) {
    MappingFrame* frame = frameToEdit(mappings, editMode, console, "no mappings to delete fragment from!\n\n");
    if (frame == nullptr) return;
    // Capped so that a count above MAX_FRAGMENTS never walks past the array.
    const int count = std::min<int>(frame->fragmentCount, MAX_FRAGMENTS);
    if (count == 1) {
        console.print("cannot delete the first fragment!\n\n");
        return;
    }
    // A selection past the frame's end (left by dec_frame) removes the last fragment.
    const int removed = std::clamp(mappings.currentFragment, 0, count - 1);
    auto& fragments = frame->fragments;
    MappingFragment& victim = fragments[static_cast<size_t>(removed)];
    // When the removed fragment owns a private image, each fragment linking to it falls back to
    // IMAGE_LINK_BANK before the image is released.
    if (victim.privateImage) {
        for (int k = 0; k < count; ++k) {
            if (fragments[static_cast<size_t>(k)].imageLink == removed) fragments[static_cast<size_t>(k)].imageLink = IMAGE_LINK_BANK;
        }
        victim.privateImage.reset();
    }
    const auto last = fragments.begin() + count;
    // For example, with 4 fragments and fragment 1 removed, fragments 2 and 3 move to 1 and 2, and
    // slot 3 is reset.
    std::move(fragments.begin() + removed + 1, last, fragments.begin() + removed);
    *std::prev(last) = MappingFragment{};
    frame->fragmentCount = static_cast<uint8_t>(count - 1);
    // The selection steps back one unless it is already 0.
    if (mappings.currentFragment > 0) --mappings.currentFragment;
    for (int k = 0; k < count - 1; ++k) {
        uint8_t& link = fragments[static_cast<size_t>(k)].imageLink;
        // Links above the removed index go down one to follow their fragments; after removing
        // fragment 1, a link to 3 becomes 2.
        if (link > removed && link < MAX_FRAGMENTS) --link;
    }
    console.print("\nfragment successfully deleted.\n\n");
}
