// The program's command table, in the order the commands are registered. Commands added
// since the first 35 come first, so that Tab completion (which prefers the most recently
// registered name) gives for every old prefix what it always gave. Every command acts on the
// current object, found when it runs.

#include "app/command_help.h"
#include "app/mapping_editor.h"
#include "app/window_commands.h"
#include "commands/art_optimizer_command.h"
#include "commands/asm_file_commands.h"
#include "commands/clipboard_commands.h"
#include "commands/dplc_commands.h"
#include "commands/mapping_commands.h"
#include "commands/mappings_file_commands.h"
#include "commands/palette_commands.h"
#include "commands/pattern_command.h"
#include "commands/picture_commands.h"
#include "commands/piece_commands.h"
#include "commands/save_command.h"
#include "commands/sprite_image_commands.h"
#include "commands/tile_file_commands.h"
#include "console/console_commands.h"
#include "editor/view_settings.h"

// Does nothing without a console, since commands live in it; startingFrame and resetSession call
// this only after making one, and resetSession's fresh console needs the whole table registered
// again.
void MappingEditor::registerCommands() {
    if (!console) return;
    Console& c = *console;
    // The display frame is looked up once; commands that capture display by reference keep using
    // that frame for as long as they stay registered.
    DisplayFrame& display = *displayFrame();
    using Args = CommandArgs;
    using Out = Console;
    // Every command leaves the display showing the object's colours, whatever it changed.
    auto add = [this, &c](std::string_view name, CommandHandler handler) {
        // The handler is moved into the registered closure, which calls it first and only then
        // restores the colours, so a command that loaded or changed a palette shows the result at
        // once.
        c.registerCommand(name, [this, handler = std::move(handler)](Args& a, Out& o) {
            handler(a, o);
            showObjectColours();
        });
    };

    add("set_fragment", [this](Args& a, Out& o) { setFragmentCommand(*object, a, o); });
    add("move_fragment", [this](Args& a, Out& o) { moveFragmentCommand(*object, a, o); });
    // Frame and fragment copy and paste share the editor's single clipboard, so a frame copied
    // here can be pasted by paste_frame or by the clipboard keys handled in clipboardKey.
    add("copy_frame", [this](Args&, Out& o) { copyFrameCommand(*object, clipboard, o); });
    add("paste_frame", [this](Args&, Out& o) { pasteFrameCommand(*object, clipboard, o); });
    add("duplicate_frame", [this](Args&, Out& o) { duplicateFrameCommand(*object, o); });
    add("move_frame", [this](Args& a, Out& o) { moveFrameCommand(*object, a, o); });
    add("copy_fragment", [this](Args&, Out& o) { copyFragmentCommand(*object, clipboard, o); });
    add("paste_fragment", [this](Args&, Out& o) { pasteFragmentCommand(*object, clipboard, o); });
    add("duplicate_fragment", [this](Args&, Out& o) { duplicateFragmentCommand(*object, o); });
    add("dplc_auto", [this](Args& a, Out& o) { dplcAutoCommand(*object, a, o); });
    add("dplc_budget", [this](Args& a, Out& o) { dplcBudgetCommand(*object, a, o); });
    add("save", [this](Args&, Out& o) { saveCommand(*object, o); });
    add("export_dplc_art", [this](Args& a, Out& o) { exportDplcArtCommand(*object, a, o); });
    // help captures nothing: it reads only its arguments and the console, so it needs no object.
    add("help", [](Args& a, Out& o) { helpCommand(a, o); });
    // scale is handed the whole editor rather than the object or the view settings.
    add("scale", [this](Args& a, Out& o) { scaleCommand(*this, a, o); });
    add("tiles", [this](Args&, Out& o) { tilesCommand(view, o); });
    // transparentKey is the editor's own member, shared with import_sprite and dplc_art, and
    // cleared by resetSession.
    add("transparent", [this](Args& a, Out& o) { transparentCommand(transparentKey, a, o); });
    // The font may be absent; res.font.get() then passes a null pointer and exportSheetCommand
    // receives it as is.
    add("export_sheet", [this, &display](Args& a, Out& o) { exportSheetCommand(*object, display, res.font.get(), a, o); });
    add("export_frame", [this, &display](Args& a, Out& o) { exportFrameCommand(*object, display, a, o); });
    add("import_sprite", [this](Args& a, Out& o) { importSpriteCommand(*object, transparentKey, a, o); });
    add("frames", [this](Args&, Out& o) { framesCommand(*object, o); });
    add("fragment", [this](Args& a, Out& o) { fragmentCommand(*object, a, o); });
    add("frame", [this](Args& a, Out& o) { frameCommand(*object, a, o); });
    add("build_dplc", [this](Args& a, Out& o) { buildDplcCommand(*object, a, o); });
    add("dplc_entry", [this](Args& a, Out& o) { dplcEntryCommand(*object, a, o); });
    add("dplc_art", [this](Args& a, Out& o) { dplcArtCommand(*object, transparentKey, a, o); });
    add("delete_dplc", [this](Args&, Out& o) { deleteDplcCommand(*object, o); });
    // Three formats are registered, S3 then S2 then S1. Each name ends with the number
    // formatNumber gives its format, so a format numbered 2 yields save_dplc_asm_s2,
    // load_dplc_asm_s2, save_dplc_s2 and load_dplc_s2. Under the most-recent rule above, the
    // prefix save_dplc completes to the S1 binary save, the last of these registered.
    for (const MappingFormat f : {MappingFormat::S3, MappingFormat::S2, MappingFormat::S1}) {
        const std::string n = std::to_string(formatNumber(f));
        add("save_dplc_asm_s" + n, [this, f](Args& a, Out& o) { saveDplcAsmCommand(*object, f, a, o); });
        add("load_dplc_asm_s" + n, [this, f](Args& a, Out& o) { loadDplcAsmCommand(*object, f, a, o); });
        add("save_dplc_s" + n, [this, f](Args& a, Out& o) { saveDplcCommand(*object, f, a, o); });
        add("load_dplc_s" + n, [this, f](Args& a, Out& o) { loadDplcCommand(*object, f, a, o); });
    }
    // load_mappings is one command for every layout, unlike the per-format loaders registered
    // below and among the original commands.
    add("load_mappings", [this](Args& a, Out& o) { loadMappingsAnyLayoutCommand(*object, a, o); });
    // Only the asm mapping commands are made in a loop; the binary save and load for each format
    // are spelled out among the original commands.
    for (const MappingFormat f : {MappingFormat::S3, MappingFormat::S2, MappingFormat::S1}) {
        const std::string n = std::to_string(formatNumber(f));
        add("save_mappings_asm_s" + n, [this, f](Args& a, Out& o) { saveMappingsAsmCommand(*object, f, a, o); });
        add("load_mappings_asm_s" + n, [this, f](Args& a, Out& o) { loadMappingsAsmCommand(*object, f, a, o); });
    }
    add("undo", [this](Args&, Out& o) { undoCommand(*object, o); });
    add("redo", [this](Args&, Out& o) { redoCommand(*object, o); });
    add("optimize_art", [this](Args& a, Out& o) { optimizeArtCommand(*object, a, o); });

    // The original 35.
    add("clear_palette", [this](Args&, Out&) { clearPaletteCommand(*object); });
    // clear and version are plain functions, stored as handlers directly because they need nothing
    // of the editor.
    add("clear", clearCommand);
    // When frames are drawn only on demand, the screenshot first composes an editing frame with
    // the console hidden, so the canvas holds the current object rather than whatever was drawn
    // last.
    add("screenshot", [this, &display](Args& a, Out& o) {
        if (composeOnDemand) composeEditingFrame(false);
        screenshotCommand(res.canvas, display, a, o);
    });
    add("pattern", [this, &display](Args& a, Out& o) { patternCommand(*object, display, a, o, transparentKey); });
    add("export_pattern", [this](Args& a, Out& o) { exportPatternCommand(*object, a, o); });
    // save_mappings gets the arguments and no fixed format; the six commands that follow each fix
    // S3, S2 or S1.
    add("save_mappings", [this](Args& a, Out& o) { saveMappingsInFormatCommand(*object, a, o); });
    add("save_mappings_s3", [this](Args& a, Out& o) { saveMappingsCommand(*object, MappingFormat::S3, a, o); });
    add("load_mappings_s3", [this](Args& a, Out& o) { loadMappingsCommand(*object, MappingFormat::S3, a, o); });
    add("save_mappings_s2", [this](Args& a, Out& o) { saveMappingsCommand(*object, MappingFormat::S2, a, o); });
    add("load_mappings_s2", [this](Args& a, Out& o) { loadMappingsCommand(*object, MappingFormat::S2, a, o); });
    add("save_mappings_s1", [this](Args& a, Out& o) { saveMappingsCommand(*object, MappingFormat::S1, a, o); });
    add("load_mappings_s1", [this](Args& a, Out& o) { loadMappingsCommand(*object, MappingFormat::S1, a, o); });
    add("create_mappings_s3", [this](Args&, Out& o) { createMappingsCommand(*object, MappingFormat::S3, o); });
    add("create_mappings_s2", [this](Args&, Out& o) { createMappingsCommand(*object, MappingFormat::S2, o); });
    add("create_mappings_s1", [this](Args&, Out& o) { createMappingsCommand(*object, MappingFormat::S1, o); });
    add("delete_mappings", [this](Args&, Out& o) { deleteMappingsCommand(*object, o); });
    // The view commands act only on the view settings, which resetSession replaces with defaults.
    add("display_status", [this](Args&, Out& o) { displayStatusCommand(view, o); });
    add("status", [this](Args& a, Out& o) { statusCommand(view, a, o); });
    add("origin", [this](Args& a, Out& o) { originCommand(view, a, o); });
    add("edit", [this](Args&, Out& o) { editCommand(view, o); });
    add("aim", [this](Args&, Out& o) { aimCommand(view, o); });
    add("grid", [this](Args&, Out& o) { gridCommand(view, o); });
    add("show_palette_map", [this](Args&, Out& o) { showPaletteMapCommand(view, o); });
    // view.editMode is read each time the command runs, so these four behave according to the mode
    // current at that moment.
    add("add_fragment", [this](Args&, Out& o) { addFragmentCommand(*object, view.editMode, o); });
    add("del_fragment", [this](Args&, Out& o) { delFragmentCommand(*object, view.editMode, o); });
    add("inc_frame", [this](Args&, Out& o) { incFrameCommand(*object, view.editMode, o); });
    add("dec_frame", [this](Args&, Out& o) { decFrameCommand(*object, view.editMode, o); });
    add("import_pattern", [this](Args& a, Out& o) { importPatternCommand(*object, a, o); });
    add("rom_palette", [this, &display](Args& a, Out& o) { romPaletteCommand(*object, display, a, o); });
    add("ram_palette", [this](Args& a, Out& o) { ramPaletteCommand(*object, a, o); });
    add("palette_im", [this](Args& a, Out& o) { paletteImportCommand(*object, a, o); });
    add("palette_ex", [this](Args& a, Out& o) { paletteExportCommand(*object, a, o); });
    add("bmp_pattern_to_bitmap", [this, &display](Args& a, Out& o) { bmpPatternToBitmapCommand(*object, display, a, o); });
    add("version", versionCommand);
    // set_background captures only the display, yet its wrapper still captures this and restores
    // the object's colours afterwards.
    add("set_background", [&display](Args& a, Out& o) { setBackgroundCommand(display, a, o); });
}
