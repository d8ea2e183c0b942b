/*
 * Implements the console messages shared by the mappings commands. It prints the reports after a
 * load and a save, and warnings naming the pieces a sonic 1 save or a macro-form save changes, as
 * listed by narrowedXs and lostShapeBits. It also maps an EditRefusal to its text. For OverBudget
 * and ArtRange, that text comes from the object through takeRefusal.
 */
#include "commands/mapping_messages.h"

#include <string>

namespace {

// Pieces whose x does not fit S1 are named one by one up to this many, then counted.
constexpr int MAX_NAMED_NARROWINGS = 20;

}  // namespace

void printLoadHeader(std::string_view typed, size_t frames, Console& console) {
    console.print("Loaded mappings " + std::string(typed) + ".\n" + std::to_string(frames) + " number of frames loaded.\n\n");
}

void printLoadedFrames(std::span<const StoredFrame> frames, Console& console) {
    for (size_t i = 0; i < frames.size(); ++i) {
        // A loaded frame with no fragments is reported as disabled.
        if (frames[i].fragments.empty()) {
            console.printf("Frame %d is disabled.\n", static_cast<int>(i));
        } else {
            console.printf("Frame %d has %d number of fragments.\n", static_cast<int>(i),
                           static_cast<int>(frames[i].fragments.size()));
        }
    }
}

void printSavedFrames(const SpriteMappings& mappings, Console& console) {
    // Stops at MAX_FRAMES even if frameCount is larger.
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled) {
            console.printf("saved frame %d as disabled.\n", i);
        } else {
            console.printf("saved frame %d with %d number of fragments.\n", i, static_cast<int>(frame.fragmentCount));
        }
    }
}

void warnNarrowedPieces(const SpriteMappings& mappings, Console& console) {
    const std::vector<NarrowedPiece> pieces = narrowedXs(mappings);
    // The first 20 pieces are named and the rest only counted. For example, 25 pieces print 20
    // warnings and then "5 more pieces".
    for (size_t i = 0; i < pieces.size() && i < MAX_NAMED_NARROWINGS; ++i) {
        const NarrowedPiece& p = pieces[i];
        console.printfWarning("warning: frame %d fragment %d: x = %d does not fit\nsonic 1 mappings; saved as %d.\n", p.frame,
                       p.fragment, p.value, p.saved);
    }
    if (pieces.size() > static_cast<size_t>(MAX_NAMED_NARROWINGS)) {
        console.printfWarning("warning: %d more pieces do not fit sonic 1 mappings.\n",
                       static_cast<int>(pieces.size()) - MAX_NAMED_NARROWINGS);
    }
}

void warnLostShapeBits(const SpriteMappings& mappings, Console& console) {
    for (const NarrowedPiece& p : lostShapeBits(mappings)) {
        console.printfWarning("warning: frame %d fragment %d: shape $%02X does not\nfit the macro form; saved as $%02X.\n", p.frame,
                       p.fragment, p.value, p.saved);
    }
}

void printEditRefusal(SpriteObject& object, EditRefusal refusal, std::string_view otherwise, Console& console) {
    switch (refusal) {
    case EditRefusal::FrameLimit:
        console.printFailure("cannot add a frame!\nthe mappings already hold 256 frames.\n\n");
        break;
    case EditRefusal::FragmentLimit:
        console.printFailure("cannot add a fragment!\nthe frame already holds 128 fragments.\n\n");
        break;
    case EditRefusal::OverBudget:
    case EditRefusal::ArtRange:
        // The object holds the explanation for these two refusals; when it holds none, an empty
        // failure is printed.
        console.printFailure(object.takeRefusal().value_or(""));
        break;
    default:
        console.printFailure(std::string(otherwise));
        break;
    }
}
