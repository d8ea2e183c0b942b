/*
 * Keeps a static table of help entries (command name, one-line summary, usage text) and answers
 * the help console command from it. commandHelp hands out the whole table, and findCommandHelp
 * finds one entry by binary search, which relies on the table's order. helpCommand combines the
 * table with the commands registered on the console: a name counts as known only when it is
 * registered, and a registered command with no table entry is shown with a fixed placeholder
 * summary. Table entries whose command is not registered are never printed, neither in the list
 * nor as a single entry.
 */
#include "app/command_help.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Sorted by name (byte order, so "_" comes before the letters). The usage of a command that
// prints its own usage message is that message's text, word for word.
constexpr std::array HELP_TABLE{
    CommandHelp{"add_fragment", "adds a piece after the selected one (edit mode)", "add_fragment."},
    CommandHelp{"aim", "shows or hides the aim mark at the origin", "aim."},
    CommandHelp{"bmp_pattern_to_bitmap", "writes the tile store as a tile sheet picture (bmp or png)",
                "bmp_pattern_to_bitmap [filename.bmp]."},
    CommandHelp{"build_dplc", "builds dplc lists that load the tiles each frame uses", "build_dplc [budget]."},
    CommandHelp{"clear", "empties the console output", "clear."},
    CommandHelp{"clear_palette", "sets the 64 genesis colours to black", "clear_palette."},
    CommandHelp{"copy_fragment", "copies the selected piece and the tiles it shows", "copy_fragment."},
    CommandHelp{"copy_frame", "copies the selected frame and the tiles it shows", "copy_frame."},
    CommandHelp{"create_mappings_s1", "starts sonic 1 mappings: one frame of one piece", "create_mappings_s1."},
    CommandHelp{"create_mappings_s2", "starts sonic 2 mappings: one frame of one piece", "create_mappings_s2."},
    CommandHelp{"create_mappings_s3", "starts sonic 3 mappings: one frame of one piece", "create_mappings_s3."},
    CommandHelp{"dec_frame", "deletes the selected frame (edit mode)", "dec_frame."},
    CommandHelp{"del_fragment", "deletes the selected piece (edit mode)", "del_fragment."},
    CommandHelp{"delete_dplc", "closes the dplc lists", "delete_dplc."},
    CommandHelp{"delete_mappings", "closes the mappings", "delete_mappings."},
    CommandHelp{"display_status", "shows or hides the status text", "display_status."},
    CommandHelp{"dplc_art", "loads the art that the dplc lists copy tiles from",
                "dplc_art [filename] offset nemesis/kosinski/kosm/raw frames A-B."},
    CommandHelp{"dplc_auto", "sets whether a frame's dplc list follows its pieces", "dplc_auto off/on."},
    CommandHelp{"dplc_budget", "sets the tiles a frame's dplc list may load", "dplc_budget [tiles]."},
    CommandHelp{"dplc_entry", "sets, adds or removes a cue of the frame's dplc list",
                "dplc_entry [number] [tiles] [offset]."},
    CommandHelp{"duplicate_fragment", "puts a copy of the selected piece after it", "duplicate_fragment."},
    CommandHelp{"duplicate_frame", "puts a copy of the selected frame after it", "duplicate_frame."},
    CommandHelp{"edit", "turns edit mode, in which the editing keys act, on or off", "edit."},
    CommandHelp{"export_dplc_art", "writes the dplc art, raw or compressed",
                "export_dplc_art [filename] raw/nemesis/kosinski/kosm best."},
    CommandHelp{"export_frame", "writes the selected frame as a picture", "export_frame [filename.png] scale."},
    CommandHelp{"export_pattern", "writes the tile store as a tile file and a compressed copy",
                "save_pattern [filename.tlp]."},
    CommandHelp{"export_sheet", "writes every frame into one picture, in a grid", "export_sheet [filename.png] columns."},
    CommandHelp{"fragment", "selects a piece of the selected frame", "fragment [number]."},
    CommandHelp{"frame", "selects a frame by its number or label", "frame [number or label]."},
    CommandHelp{"frames", "lists the frames with their labels and piece counts", "frames."},
    CommandHelp{"grid", "shows or hides the background grid", "grid."},
    CommandHelp{"help", "lists the commands or shows how to use one", "help [name]."},
    CommandHelp{"import_pattern", "loads nemesis, kosinski or raw tiles into the tile store",
                "import_pattern [filename.cmp] offset."},
    CommandHelp{"import_sprite", "cuts a picture into a new frame and its tiles", "import_sprite [filename.png] x y."},
    CommandHelp{"inc_frame", "adds a frame of one piece after the selected one (edit mode)", "inc_frame."},
    CommandHelp{"load_dplc_asm_s1", "loads version 1 dplc lists from assembly source",
                "load_dplc_asm_s1 [filename.asm] tablelabel with otherfiles.asm."},
    CommandHelp{"load_dplc_asm_s2", "loads version 2 dplc lists from assembly source",
                "load_dplc_asm_s2 [filename.asm] tablelabel with otherfiles.asm."},
    CommandHelp{"load_dplc_asm_s3", "loads version 3 dplc lists from assembly source",
                "load_dplc_asm_s3 [filename.asm] tablelabel with otherfiles.asm."},
    CommandHelp{"load_dplc_s1", "loads version 1 dplc lists from a binary file", "load_dplc_s1 [filename] offset."},
    CommandHelp{"load_dplc_s2", "loads version 2 dplc lists from a binary file", "load_dplc_s2 [filename] offset."},
    CommandHelp{"load_dplc_s3", "loads version 3 dplc lists from a binary file", "load_dplc_s3 [filename] offset."},
    CommandHelp{"load_mappings", "loads mappings in whichever layout fits the file", "load_mappings [filename.smp] offset."},
    CommandHelp{"load_mappings_asm_s1", "loads sonic 1 mappings from assembly source",
                "load_mappings_asm_s1 [filename.asm] tablelabel with otherfiles.asm."},
    CommandHelp{"load_mappings_asm_s2", "loads sonic 2 mappings from assembly source",
                "load_mappings_asm_s2 [filename.asm] tablelabel with otherfiles.asm."},
    CommandHelp{"load_mappings_asm_s3", "loads sonic 3 mappings from assembly source",
                "load_mappings_asm_s3 [filename.asm] tablelabel with otherfiles.asm."},
    CommandHelp{"load_mappings_s1", "loads sonic 1 mappings from a file or a rom offset",
                "load_mappings_s1 [filename.smp] offset."},
    CommandHelp{"load_mappings_s2", "loads sonic 2 mappings from a file or a rom offset",
                "load_mappings_s2 [filename.smp] offset."},
    CommandHelp{"load_mappings_s3", "loads sonic 3 mappings from a file or a rom offset",
                "load_mappings_s3 [filename.smp] offset."},
    CommandHelp{"move_fragment", "moves the selected piece", "move_fragment DX DY."},
    CommandHelp{"move_frame", "moves the selected frame to another place", "move_frame N."},
    CommandHelp{"optimize_art", "drops repeated (also flipped) and unused tiles from the art",
                "optimize_art dplc/store."},
    CommandHelp{"origin", "shows or sets where the frames' origin lies on screen", "origin [x] [y]."},
    CommandHelp{"palette_ex", "writes palette entries into a raw palette file",
                "palette_ex [rawpalette.dat] [begin] [numpal]."},
    CommandHelp{"palette_im", "loads a raw palette file into the palette", "palette_im [rawpalette.dat] [begin]."},
    CommandHelp{"paste_fragment", "pastes the copied piece after the selected one", "paste_fragment."},
    CommandHelp{"paste_frame", "pastes the copied frame after the selected one", "paste_frame."},
    CommandHelp{"pattern", "loads a picture's tiles and colours into the tile store", "pattern [filename.gif/bmp]."},
    CommandHelp{"ram_palette", "loads colour words from a file offset into the palette",
                "ram_palette [sonicrom.bin] [offset] [begin] [numpal]."},
    CommandHelp{"redo", "makes the last undone change again", "redo."},
    CommandHelp{"rom_palette", "loads colours through a rom's palette record", "rom_palette [sonicrom.bin] [offset]."},
    CommandHelp{"save", "writes every changed part back to the file it came from", "save."},
    CommandHelp{"save_dplc_asm_s1", "saves the dplc lists as version 1 assembly source",
                "save_dplc_asm_s1 [filename.asm] macro/raw."},
    CommandHelp{"save_dplc_asm_s2", "saves the dplc lists as version 2 assembly source",
                "save_dplc_asm_s2 [filename.asm] macro/raw."},
    CommandHelp{"save_dplc_asm_s3", "saves the dplc lists as version 3 assembly source",
                "save_dplc_asm_s3 [filename.asm] macro/raw."},
    CommandHelp{"save_dplc_s1", "saves the dplc lists as a version 1 binary file", "save_dplc_s1 [filename]."},
    CommandHelp{"save_dplc_s2", "saves the dplc lists as a version 2 binary file", "save_dplc_s2 [filename]."},
    CommandHelp{"save_dplc_s3", "saves the dplc lists as a version 3 binary file", "save_dplc_s3 [filename]."},
    CommandHelp{"save_mappings", "saves the mappings in the layout they have", "save_mappings [filename.smp]."},
    CommandHelp{"save_mappings_asm_s1", "saves the mappings as sonic 1 assembly source",
                "save_mappings_asm_s1 [filename.asm] macro/raw."},
    CommandHelp{"save_mappings_asm_s2", "saves the mappings as sonic 2 assembly source",
                "save_mappings_asm_s2 [filename.asm] macro/raw."},
    CommandHelp{"save_mappings_asm_s3", "saves the mappings as sonic 3 assembly source",
                "save_mappings_asm_s3 [filename.asm] macro/raw."},
    CommandHelp{"save_mappings_s1", "saves the mappings in the sonic 1 layout", "save_mappings_s1 [filename.smp]."},
    CommandHelp{"save_mappings_s2", "saves the mappings in the sonic 2 layout", "save_mappings_s2 [filename.smp]."},
    CommandHelp{"save_mappings_s3", "saves the mappings in the sonic 3 layout", "save_mappings_s3 [filename.smp]."},
    CommandHelp{"scale", "sets the window size to 1 to 4 times 320 x 240", "scale [1-4]."},
    CommandHelp{"screenshot", "saves the editor's picture as a bmp or png file", "screenshot [filename.bmp]."},
    CommandHelp{"set_background", "sets the background colour", "set_background [red] [green] [blue]."},
    CommandHelp{"set_fragment", "sets fields of the selected piece",
                "set_fragment [x X] [y Y] [shape W H] [tile T]\n[flip none/h/v/hv] [line L] [priority 0/1]."},
    CommandHelp{"show_palette_map", "shows or hides the palette map", "show_palette_map."},
    CommandHelp{"status", "shows or sets where the status text lies on screen", "status [x] [y]."},
    CommandHelp{"tiles", "shows or hides the tile strip beside the frame", "tiles."},
    CommandHelp{"transparent", "names an image colour that imports leave out",
                "transparent [red green blue] (0-255) or\ntransparent off."},
    CommandHelp{"undo", "takes back the last change", "undo."},
    CommandHelp{"version", "prints the program's version", "version."},
};

// Summary used for a registered command that has no table entry; in that case help NAME prints
// only this line and no usage.
constexpr std::string_view NO_DESCRIPTION = "no description";

}  // namespace

// The span covers the static table, so it stays valid for the whole program and lists the entries
// in the table's sorted name order.
std::span<const CommandHelp> commandHelp() { return HELP_TABLE; }

// Binary search, which holds only while HELP_TABLE is sorted by name in byte order. '_' (0x5F)
// sorts before every lower-case letter, so "del_fragment" must come before "delete_dplc". An entry
// out of place may be missed even though it is present, and its command would then show "no
// description". The match is exact and case-sensitive, so callers pass lower-case names. The
// result points into the static table, or is nullptr.
const CommandHelp* findCommandHelp(std::string_view name) {
    // Compares names in byte order, the same order the table is sorted in; with a duplicated name
    // lower_bound lands on the first of the two.
    const auto it = std::lower_bound(HELP_TABLE.begin(), HELP_TABLE.end(), name,
                                     [](const CommandHelp& entry, std::string_view key) { return entry.name < key; });
    // lower_bound gives the first entry not less than the key, so the name still has to match
    // exactly. For example, "fram" lands on "frame" ("fragment" sorts before "fram" since 'g' <
    // 'm'); the names differ, so the result is nullptr.
    return it != HELP_TABLE.end() && it->name == name ? &*it : nullptr;
}

// With a name, prints that command's summary and usage; with no name, lists every registered
// command with its summary.
void helpCommand(CommandArgs& args, Console& console) {
    const std::vector<ConsoleCommand>& registered = console.commands().commands();
    // Only the first argument is looked at; any further arguments are ignored.
    if (const auto wanted = args.arg(1)) {
        // The name goes through lowerCase before both the registration check and the table lookup,
        // so "help Frame" matches "frame", while the error message repeats the name as it was
        // typed.
        const std::string name = lowerCase(*wanted);
        // A linear search over what the console actually registered: a name found only in the help
        // table counts as unknown here.
        const bool known = std::any_of(registered.begin(), registered.end(),
                                       [&name](const ConsoleCommand& command) { return command.name == name; });
        if (!known) {
            // Reported through printFailure rather than print, unlike the two successful outcomes
            // below.
            console.printFailure("error:\nno command named " + std::string(*wanted) + ".\n\n");
            return;
        }
        const CommandHelp* entry = findCommandHelp(name);
        // A registered command missing from the table still gets an answer, with the placeholder
        // instead of a summary and usage.
        if (entry == nullptr) {
            console.print(name + ": " + std::string(NO_DESCRIPTION) + ".\n\n");
            return;
        }
        // The summaries carry no final full stop, so one is added here, while the usage text
        // already ends in one. "help frame" prints "frame: selects a frame by its number or
        // label.", then "use:", then "frame [number or label]." and a blank line. A usage
        // containing a line feed prints over two lines.
        console.print(name + ": " + std::string(entry->summary) + ".\nuse:\n" + std::string(entry->usage) + "\n\n");
        return;
    }
    // The list is built from the registered commands, not from the table, so its length is the
    // number of registered commands.
    std::vector<std::string_view> names;
    names.reserve(registered.size());
    // The views point at names held in the console's command list, which stays unchanged while
    // this function runs.
    for (const ConsoleCommand& command : registered) names.emplace_back(command.name);
    // Sorted in byte order, like the table, so the listing does not depend on the order in which
    // commands were registered.
    std::sort(names.begin(), names.end());
    std::string text = "commands (help NAME shows how to use one):\n";
    for (const std::string_view name : names) {
        // One table lookup per registered name; a name with no entry gets the placeholder.
        const CommandHelp* entry = findCommandHelp(name);
        // Each list line is "name: summary" with no full stop, unlike the single-command form
        // above.
        text += std::string(name) + ": " + std::string(entry != nullptr ? entry->summary : NO_DESCRIPTION) + "\n";
    }
    // The trailing blank line matches the blank line that ends the single-command output.
    console.print(text + "\n");
}
