/*
 * Implements the console commands that create and close mappings, insert and remove frames and
 * fragments, select a frame or fragment, list the frames, and undo or redo. Each command first
 * checks its preconditions (argument count, loaded mappings, edit mode) and prints its own
 * failure. It then asks the SpriteObject for the change and turns any EditRefusal it returns into
 * a message, using printEditRefusal for the refusals several commands share. Selection goes
 * through object.select, and the frame listing reads currentFrame to mark the selected frame.
 */
#include "commands/mapping_commands.h"

#include <algorithm>
#include <string>

#include "commands/command_files.h"
#include "commands/mapping_messages.h"

namespace {

constexpr const char* NOT_IN_EDIT_MODE = "you are not in edit mode!\n\n";


// The frame and fragment commands need edit mode; prints why not.
bool inEditMode(bool editMode, Console& console) {
    if (!editMode) console.printFailure(NOT_IN_EDIT_MODE);
    return editMode;
}

}  // namespace

void createMappingsCommand(SpriteObject& object, MappingFormat format, Console& console) {
    // Only AlreadyLoaded is checked here; any other result is reported as a success.
    if (object.create(format) == EditRefusal::AlreadyLoaded) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    // The text is fixed because a created set of mappings holds one frame with one fragment.
    console.print("Frame 1 has 1 number of fragments.\n");
    console.printf("\nsonic %d mappings successfully created.\n\n", formatNumber(format));
}

void deleteMappingsCommand(SpriteObject& object, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    for (size_t i = 0; i < mappings.frames.size(); ++i) {
        const MappingFrame& frame = mappings.frames[i];
        if (!frame.inUse()) continue;
        // The count is capped at MAX_FRAGMENTS, so a frame whose stored count is larger prints no
        // more than MAX_FRAGMENTS lines. Fragment numbers in the report start at 0.
        const int count = std::min<int>(frame.fragmentCount, MAX_FRAGMENTS);
        for (int k = 0; k < count; ++k) console.printf("deleted fragment %d of frame %d.\n", k, static_cast<int>(i));
    }
    // The report above reads the frames before close() is called.
    object.close();
    console.print("\nmappings successfully deleted.\n\n");
}

void incFrameCommand(SpriteObject& object, bool editMode, Console& console) {
    if (!inEditMode(editMode, console)) return;
    const EditRefusal refusal = object.insertFrame();
    // printEditRefusal explains the frame limit, the budget and the art-range refusals, and prints
    // NO_MAPPINGS_LOADED for anything else.
    if (refusal != EditRefusal::None) {
        printEditRefusal(object, refusal, NO_MAPPINGS_LOADED, console);
        return;
    }
    console.print("\nframe successfully added\ninbetween the current selected frame\nand the next frame.\n\n");
}

void decFrameCommand(SpriteObject& object, bool editMode, Console& console) {
    if (!inEditMode(editMode, console)) return;
    const EditRefusal refusal = object.deleteFrame();
    // OnlyFrame needs its own branch because printEditRefusal has no case for it and would print
    // the no-mappings text.
    if (refusal == EditRefusal::OnlyFrame) {
        console.printFailure("cannot delete the first frame!\n\n");
    } else if (refusal != EditRefusal::None) {
        printEditRefusal(object, refusal, NO_MAPPINGS_LOADED, console);
    } else {
        console.print("\nframe successfully deleted.\n\n");
    }
}

void addFragmentCommand(SpriteObject& object, bool editMode, Console& console) {
    if (!inEditMode(editMode, console)) return;
    const EditRefusal refusal = object.insertFragment();
    if (refusal != EditRefusal::None) {
        // Here the fallback text names the fragment operation instead of the generic no-mappings
        // message.
        printEditRefusal(object, refusal, "no mappings to add fragment to!\n\n", console);
        return;
    }
    console.print("\nfragment successfully added\ninbetween the current selected fragment\nand the next fragment.\n\n");
}

void delFragmentCommand(SpriteObject& object, bool editMode, Console& console) {
    if (!inEditMode(editMode, console)) return;
    const EditRefusal refusal = object.deleteFragment();
    // OnlyFragment is handled before printEditRefusal for the same reason as OnlyFrame in
    // dec_frame.
    if (refusal == EditRefusal::OnlyFragment) {
        console.printFailure("cannot delete the first fragment!\n\n");
    } else if (refusal != EditRefusal::None) {
        printEditRefusal(object, refusal, "no mappings to delete fragment from!\n\n", console);
    } else {
        console.print("\nfragment successfully deleted.\n\n");
    }
}

namespace {

// The frame a label names: the one of that label, or else the one label that differs from it
// in case only; nothing when none (or several) do.
std::optional<int32_t> frameNamed(const SpriteMappings& mappings, std::string_view label) {
    // An exact match returns at once, but matches that differ only in case are just counted. With
    // labels "Walk" and "WALK", the input "walk" finds two caseless matches and yields nothing.
    // The input "Walk" still returns its own frame.
    std::optional<int32_t> caseless;
    int caselessCount = 0;
    for (int32_t i = 0; i < mappings.frameCount; ++i) {
        const std::string& own = mappings.frames[static_cast<size_t>(i)].label;
        // Unlabelled frames are skipped, so an empty label never matches.
        if (own.empty()) continue;
        if (own == label) return i;
        if (lowerCase(own) == lowerCase(label)) {
            caseless = i;
            ++caselessCount;
        }
    }
    return caselessCount == 1 ? caseless : std::nullopt;
}

constexpr const char* FRAME_USAGE = "frame [number or label].";

}  // namespace

void frameCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    // Exactly two tokens are accepted: the command word and the number or label.
    if (args.count() != 2) {
        console.printFailure(std::string("use:\n") + FRAME_USAGE + "\n\n");
        return;
    }
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const std::string_view word = *args.arg(1);
    // A word that reads as a number is always taken as a frame index, so a label made of digits
    // cannot be selected by name.
    std::optional<int32_t> frame = readNumber(word);
    if (!frame) {
        frame = frameNamed(mappings, word);
        if (!frame) {
            console.printFailure("error:\nno frame is named " + std::string(word) + ".\n\nuse:\n" + FRAME_USAGE + "\n\n");
            return;
        }
    }
    // frameNamed only returns existing indices, so this range check matters for numeric input.
    if (*frame < 0 || *frame >= mappings.frameCount) {
        console.printFailure("error:\nthere are " + std::to_string(mappings.frameCount) + " frames: 0 to " +
                             std::to_string(mappings.frameCount - 1) + ".\n\n");
        return;
    }
    // Selecting a frame also resets the selected fragment to 0.
    object.select(*frame, 0);
    const MappingFrame& selected = mappings.frames[static_cast<size_t>(*frame)];
    console.printf("frame %d of %d selected: %d fragments%s.\n\n", *frame, mappings.frameCount,
                   static_cast<int>(selected.fragmentCount), selected.disabled ? ", disabled" : "");
}

void fragmentCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (args.count() != 2) {
        console.printFailure("use:\nfragment [number].\n\n");
        return;
    }
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    // numberArgument prints its own usage failure when the word is not a number.
    const std::optional<int32_t> fragment = numberArgument(args, 1, "fragment [number].", console);
    if (!fragment) return;
    // currentFrame is clamped before it indexes frames. For example, currentFrame 5 with
    // frameCount 3 gives frame 2.
    const int32_t frame = std::clamp<int32_t>(mappings.currentFrame, 0, mappings.frameCount - 1);
    const int32_t count = mappings.frames[static_cast<size_t>(frame)].fragmentCount;
    // The error gives the valid range. A frame of 4 fragments reports "0 to 3".
    if (*fragment < 0 || *fragment >= count) {
        console.printFailure("error:\nframe " + std::to_string(frame) + " has " + std::to_string(count) + " fragments: 0 to " +
                             std::to_string(count - 1) + ".\n\n");
        return;
    }
    object.select(frame, *fragment);
    console.printf("fragment %d of %d in frame %d selected.\n\n", *fragment, count, frame);
}

void framesCommand(const SpriteObject& object, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    for (int32_t i = 0; i < mappings.frameCount; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        const std::string name = frame.label.empty() ? std::string() : " " + frame.label;
        // The selected frame gets a trailing " <". An unlabelled frame prints no name and no extra
        // blank.
        console.printf("frame %d%s: %d fragments%s%s\n", i, name.c_str(), static_cast<int>(frame.fragmentCount),
                       frame.disabled ? ", disabled" : "", i == mappings.currentFrame ? " <" : "");
    }
    console.printf("%d frames.\n\n", static_cast<int>(mappings.frameCount));
}

void undoCommand(SpriteObject& object, Console& console) {
    // undo returns the name of the change it took back, or nothing when the history is empty.
    if (const auto what = object.undo()) {
        console.print("undone: " + *what + ".\n\n");
    } else {
        console.printFailure("nothing to undo!\n\n");
    }
}

void redoCommand(SpriteObject& object, Console& console) {
    if (const auto what = object.redo()) {
        console.print("redone: " + *what + ".\n\n");
    } else {
        console.printFailure("nothing to redo!\n\n");
    }
}
