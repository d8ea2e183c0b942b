/*
 * Edits the selected mapping fragment from the console. Both commands find the selection through
 * selectedPiece, copy the fragment's current fields and change the copy. They then wrap the
 * position through setPosition and pass the result to applyFields. applyFields calls
 * SpriteObject::setFragment and prints either the object's refusal or the fragment as it now
 * stands. set_fragment reads field and value pairs left to right and stops at the first bad one
 * before anything is applied. move_fragment adds two offsets to the position.
 */
#include "commands/piece_commands.h"

#include <algorithm>
#include <optional>
#include <string>

#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "model/cue_lists.h"

namespace {

// Frame and fragment indices after clamping into the mappings' ranges.
struct Selected {
    int32_t frame = 0;
    int32_t fragment = 0;
};

std::optional<Selected> selectedPiece(const SpriteObject& object, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return std::nullopt;
    }
    // The stored selection may be out of range, so it is clamped. For example, currentFrame 10
    // with 4 frames selects frame 3.
    const int32_t frame = std::clamp<int32_t>(mappings.currentFrame, 0, mappings.frameCount - 1);
    const int32_t count = mappings.frames[static_cast<size_t>(frame)].fragmentCount;
    return Selected{frame, std::clamp<int32_t>(mappings.currentFragment, 0, count - 1)};
}

// Positions wrap as the arrow keys wrap them: y is a signed byte, x a signed word (a signed
// byte in Sonic 1 mappings).
void setPosition(Piece& fields, MappingFormat format, int64_t x, int64_t y) {
    // For example, x 70000 keeps its low 16 bits, 4464, and x -1 stays -1. In S1 format, x 200
    // becomes the byte 0xC8, which is -56. A y of 130 becomes -126.
    const auto word = static_cast<int16_t>(static_cast<uint16_t>(x & 0xFFFF));
    fields.x = format == MappingFormat::S1 ? static_cast<int8_t>(static_cast<uint8_t>(word & 0xFF)) : word;
    fields.y = static_cast<int8_t>(static_cast<uint8_t>(y & 0xFF));
}

// Applies the fields and reports the fragment as it now stands, or why nothing changed.
void applyFields(SpriteObject& object, Selected at, const Piece& fields, std::optional<int32_t> artTile, Console& console) {
    // A refusal ends the command. A false result with no refusal still falls through and prints
    // the fragment.
    if (!object.setFragment(at.frame, at.fragment, fields, 0, artTile)) {
        if (std::optional<std::string> refusal = object.takeRefusal()) {
            console.printFailure(*refusal);
            return;
        }
    }
    const MappingFrame& frame = object.mappings().frames[static_cast<size_t>(at.frame)];
    // The fields are read back from the object, so the printout shows what was stored, including
    // wraps and any tile the object chose.
    const Piece now = frame.fragments[static_cast<size_t>(at.fragment)].fields();
    const char* flips[] = {"none", "h", "v", "hv"};
    std::string tile = "tile " + std::to_string(now.tile());
    // The art tile is shown only when a DPLC is loaded and the frame has cues; artTileOf maps the
    // piece tile through those cues.
    if (object.dplc().loaded && frame.hasCues) tile += " (art tile " + std::to_string(artTileOf(frame.cues, now.tile())) + ")";
    console.printf("fragment %d of frame %d:\nx %d, y %d, %dx%d cells, %s,\nflip %s, line %d, priority %d.\n\n",
                   static_cast<int>(at.fragment), static_cast<int>(at.frame), static_cast<int>(now.x), static_cast<int>(now.y),
                   now.width(), now.height(), tile.c_str(), flips[(now.hflip() ? 1 : 0) | (now.vflip() ? 2 : 0)],
                   now.paletteLine(), now.priority() ? 1 : 0);
}

}  // namespace

void setFragmentCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    const std::string usage = std::string("use:\n") + SET_FRAGMENT_USAGE + "\n\n";
    // Fewer than three arguments means no field name together with a value.
    if (args.count() < 3) {
        console.printFailure(usage);
        return;
    }
    const std::optional<Selected> at = selectedPiece(object, console);
    if (!at) return;
    const MappingFrame& frame = object.mappings().frames[static_cast<size_t>(at->frame)];
    // Starting from the current fields keeps every field the arguments do not name.
    Piece fields = frame.fragments[static_cast<size_t>(at->fragment)].fields();
    // x and y are kept in 64 bits so any given value is wrapped once, by setPosition.
    int64_t x = fields.x;
    int64_t y = fields.y;
    std::optional<int32_t> artTile;
    const bool cued = object.followsCues(at->frame);
    auto fail = [&](const std::string& reason) { console.printFailure("error:\n" + reason + "\n\n" + usage); };
    // i points at the current field name; its value is read from i + 1.
    int i = 1;
    // The number after field `name`, or nothing after saying why.
    auto number = [&](const std::string& name) -> std::optional<int32_t> {
        const std::optional<std::string_view> word = args.arg(i + 1);
        if (!word) {
            fail(name + " needs a value.");
            return std::nullopt;
        }
        const std::optional<int32_t> value = readNumber(*word);
        if (!value) fail(std::string(*word) + " is not a number.");
        return value;
    };
    while (i < args.count()) {
        const std::string field(*args.arg(i));
        if (field == "x" || field == "y") {
            const std::optional<int32_t> value = number(field);
            if (!value) return;
            (field == "x" ? x : y) = *value;
            i += 2;
        } else if (field == "shape") {
            const std::optional<int32_t> width = number("shape");
            if (!width) return;
            // Advancing i by one here makes the next call read the height at the following word.
            // The i += 2 below then steps past the height, three words in all.
            ++i;
            const std::optional<int32_t> height = number("shape");
            if (!height) return;
            if (*width < 1 || *width > 4 || *height < 1 || *height > 4) {
                fail("a shape is 1 to 4 cells across\nand 1 to 4 down.");
                return;
            }
            // The width minus one goes in bits 2-3 and the height minus one in bits 0-1. For
            // example, 3 x 2 gives (2 << 2) | 1 = 9.
            fields.shape = static_cast<uint8_t>((*width - 1) << 2 | (*height - 1));
            i += 2;
        } else if (field == "tile") {
            const std::optional<int32_t> value = number(field);
            if (!value) return;
            // In a frame whose cues follow its pieces the number is an art tile.
            if (cued) {
                artTile = *value;
            } else {
                fields.setTile(*value & PATTERN_TILE_MASK);
            }
            i += 2;
        } else if (field == "flip") {
            // A missing value becomes an empty word, which matches no way and fails below.
            const std::string way(args.arg(i + 1).value_or(""));
            const char* ways[] = {"none", "h", "v", "hv"};
            const auto found = std::find(std::begin(ways), std::end(ways), way);
            if (found == std::end(ways)) {
                fail("a flip is none, h, v or hv.");
                return;
            }
            // The position in ways gives the flip bits. For example, "v" is index 2, which sets
            // only PATTERN_VFLIP and clears PATTERN_HFLIP.
            const auto flips = static_cast<int>(found - std::begin(ways));
            fields.pattern = static_cast<uint16_t>((fields.pattern & ~(PATTERN_HFLIP | PATTERN_VFLIP)) |
                                                   ((flips & 1) != 0 ? PATTERN_HFLIP : 0) |
                                                   ((flips & 2) != 0 ? PATTERN_VFLIP : 0));
            i += 2;
        } else if (field == "line" || field == "priority") {
            const std::optional<int32_t> value = number(field);
            if (!value) return;
            // A palette line is 0 to 3 and priority is 0 or 1.
            const int32_t most = field == "line" ? 3 : 1;
            if (*value < 0 || *value > most) {
                fail(field + " is 0 to " + std::to_string(most) + ".");
                return;
            }
            if (field == "line") {
                fields.setPaletteLine(*value);
            } else {
                fields.pattern = static_cast<uint16_t>((fields.pattern & ~PATTERN_PRIORITY) | (*value != 0 ? PATTERN_PRIORITY : 0));
            }
            i += 2;
        } else {
            fail(field + " is not a field.");
            return;
        }
    }
    // The position is applied after the loop, so x and y given anywhere in the list wrap once, in
    // the mapping format's widths.
    setPosition(fields, object.mappings().format, x, y);
    applyFields(object, *at, fields, artTile, console);
}

void moveFragmentCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    static constexpr const char* usage = "move_fragment DX DY.";
    // The command needs exactly two offsets.
    if (args.count() != 3) {
        console.printFailure(std::string("use:\n") + usage + "\n\n");
        return;
    }
    const std::optional<Selected> at = selectedPiece(object, console);
    if (!at) return;
    const std::optional<int32_t> dx = numberArgument(args, 1, usage, console);
    if (!dx) return;
    const std::optional<int32_t> dy = numberArgument(args, 2, usage, console);
    if (!dy) return;
    Piece fields = object.mappings().frames[static_cast<size_t>(at->frame)].fragments[static_cast<size_t>(at->fragment)].fields();
    // The sum is taken in 64 bits before wrapping. For example, y 120 plus dy 10 gives 130, which
    // is stored as -126.
    setPosition(fields, object.mappings().format, int64_t{fields.x} + *dx, int64_t{fields.y} + *dy);
    applyFields(object, *at, fields, std::nullopt, console);
}
