// The program's command table, in the order the commands are registered. Commands added
// since the first 35 come first, so that Tab completion (which prefers the most recently
// registered name) gives for every old prefix what it always gave.

#include "app/command_help.h"
#include "app/mapping_editor.h"
#include "commands/picture_commands.h"
#include "commands/sprite_image_commands.h"
#include "app/window_commands.h"
#include "console/console_commands.h"
#include "editor/view_settings.h"
#include "commands/asm_file_commands.h"
#include "commands/dplc_commands.h"
#include "commands/mapping_commands.h"
#include "commands/mappings_file_commands.h"
#include "commands/palette_commands.h"
#include "commands/pattern_command.h"
#include "commands/tile_file_commands.h"

void MappingEditor::registerCommands() {
    if (!console) return;
    Console& c = *console;
    DisplayFrame& display = *displayFrame();
    MappingsDocument& m = *document;
    using Args = CommandArgs;
    using Out = Console;

    auto frameArt = [this]() { return FrameArt{res.bank, dplcArt, document->dplc().loaded && dplcArt.tileCount > 0}; };
    c.registerCommand("help", [](Args& a, Out& o) { helpCommand(a, o); });
    c.registerCommand("scale", [this](Args& a, Out& o) { scaleCommand(*this, a, o); });
    c.registerCommand("tiles", [this](Args&, Out& o) { tilesCommand(view, o); });
    c.registerCommand("transparent", [this](Args& a, Out& o) { transparentCommand(transparentKey, a, o); });
    c.registerCommand("export_sheet", [this, &m, &display, frameArt](Args& a, Out& o) {
        exportSheetCommand(m, frameArt(), display, res.font.get(), a, o);
    });
    c.registerCommand("export_frame", [&m, &display, frameArt](Args& a, Out& o) { exportFrameCommand(m, frameArt(), display, a, o); });
    c.registerCommand("import_sprite", [this, &m, &display](Args& a, Out& o) {
        importSpriteCommand(m, res.bank, dplcArt, display, transparentKey, a, o);
    });
    c.registerCommand("frames", [&m](Args&, Out& o) { framesCommand(m, o); });
    c.registerCommand("fragment", [&m](Args& a, Out& o) { fragmentCommand(m, a, o); });
    c.registerCommand("frame", [&m](Args& a, Out& o) { frameCommand(m, a, o); });
    c.registerCommand("build_dplc", [&m](Args& a, Out& o) { buildDplcCommand(m, a, o); });
    c.registerCommand("dplc_entry", [&m](Args& a, Out& o) { dplcEntryCommand(m, a, o); });
    c.registerCommand("dplc_art", [this, &display](Args& a, Out& o) { dplcArtCommand(dplcArt, display, transparentKey, a, o); });
    c.registerCommand("delete_dplc", [&m](Args&, Out& o) { deleteDplcCommand(m, o); });
    for (const MappingFormat f : {MappingFormat::S3, MappingFormat::S2, MappingFormat::S1}) {
        const std::string n = std::to_string(static_cast<int>(f));
        c.registerCommand("save_dplc_asm_s" + n, [&m, f](Args& a, Out& o) { saveDplcAsmCommand(m, f, a, o); });
        c.registerCommand("load_dplc_asm_s" + n, [&m, f](Args& a, Out& o) { loadDplcAsmCommand(m, f, a, o); });
        c.registerCommand("save_dplc_s" + n, [&m, f](Args& a, Out& o) { saveDplcCommand(m, f, a, o); });
        c.registerCommand("load_dplc_s" + n, [&m, f](Args& a, Out& o) { loadDplcCommand(m, f, a, o); });
    }
    c.registerCommand("load_mappings", [&m](Args& a, Out& o) { loadMappingsAnyLayoutCommand(m, a, o); });
    for (const MappingFormat f : {MappingFormat::S3, MappingFormat::S2, MappingFormat::S1}) {
        const std::string n = std::to_string(static_cast<int>(f));
        c.registerCommand("save_mappings_asm_s" + n, [&m, f](Args& a, Out& o) { saveMappingsAsmCommand(m, f, a, o); });
        c.registerCommand("load_mappings_asm_s" + n, [&m, f](Args& a, Out& o) { loadMappingsAsmCommand(m, f, a, o); });
    }
    c.registerCommand("undo", [&m](Args&, Out& o) { undoCommand(m, o); });
    c.registerCommand("redo", [&m](Args&, Out& o) { redoCommand(m, o); });

    // The original 35.
    c.registerCommand("clear_palette", [&display](Args&, Out&) { clearPaletteCommand(display); });
    c.registerCommand("clear", clearCommand);
    c.registerCommand("screenshot", [this, &display](Args& a, Out& o) {
        if (composeOnDemand) composeEditingFrame(false);
        screenshotCommand(res.canvas, display, a, o);
    });
    c.registerCommand("pattern", [this, &display](Args& a, Out& o) { patternCommand(res.bank, display, a, o, transparentKey); });
    c.registerCommand("export_pattern", [this](Args& a, Out& o) { exportPatternCommand(res.bank, a, o); });
    c.registerCommand("save_mappings", [&m](Args& a, Out& o) { saveMappingsInFormatCommand(m, a, o); });
    c.registerCommand("save_mappings_s3", [&m](Args& a, Out& o) { saveMappingsCommand(m, MappingFormat::S3, a, o); });
    c.registerCommand("load_mappings_s3", [&m](Args& a, Out& o) { loadMappingsCommand(m, MappingFormat::S3, a, o); });
    c.registerCommand("save_mappings_s2", [&m](Args& a, Out& o) { saveMappingsCommand(m, MappingFormat::S2, a, o); });
    c.registerCommand("load_mappings_s2", [&m](Args& a, Out& o) { loadMappingsCommand(m, MappingFormat::S2, a, o); });
    c.registerCommand("save_mappings_s1", [&m](Args& a, Out& o) { saveMappingsCommand(m, MappingFormat::S1, a, o); });
    c.registerCommand("load_mappings_s1", [&m](Args& a, Out& o) { loadMappingsCommand(m, MappingFormat::S1, a, o); });
    c.registerCommand("create_mappings_s3", [&m](Args&, Out& o) { createMappingsCommand(m, MappingFormat::S3, o); });
    c.registerCommand("create_mappings_s2", [&m](Args&, Out& o) { createMappingsCommand(m, MappingFormat::S2, o); });
    c.registerCommand("create_mappings_s1", [&m](Args&, Out& o) { createMappingsCommand(m, MappingFormat::S1, o); });
    c.registerCommand("delete_mappings", [&m](Args&, Out& o) { deleteMappingsCommand(m, o); });
    c.registerCommand("display_status", [this](Args&, Out& o) { displayStatusCommand(view, o); });
    c.registerCommand("status", [this](Args& a, Out& o) { statusCommand(view, a, o); });
    c.registerCommand("origin", [this](Args& a, Out& o) { originCommand(view, a, o); });
    c.registerCommand("edit", [this](Args&, Out& o) { editCommand(view, o); });
    c.registerCommand("aim", [this](Args&, Out& o) { aimCommand(view, o); });
    c.registerCommand("grid", [this](Args&, Out& o) { gridCommand(view, o); });
    c.registerCommand("show_palette_map", [this](Args&, Out& o) { showPaletteMapCommand(view, o); });
    c.registerCommand("add_fragment", [this, &m](Args&, Out& o) { addFragmentCommand(m, view.editMode, o); });
    c.registerCommand("del_fragment", [this, &m](Args&, Out& o) { delFragmentCommand(m, view.editMode, o); });
    c.registerCommand("inc_frame", [this, &m](Args&, Out& o) { incFrameCommand(m, view.editMode, o); });
    c.registerCommand("dec_frame", [this, &m](Args&, Out& o) { decFrameCommand(m, view.editMode, o); });
    c.registerCommand("import_pattern", [this](Args& a, Out& o) { importPatternCommand(res.bank, a, o); });
    c.registerCommand("rom_palette", [&display](Args& a, Out& o) { romPaletteCommand(display, a, o); });
    c.registerCommand("ram_palette", [&display](Args& a, Out& o) { ramPaletteCommand(display, a, o); });
    c.registerCommand("palette_im", [&display](Args& a, Out& o) { paletteImportCommand(display, a, o); });
    c.registerCommand("palette_ex", [&display](Args& a, Out& o) { paletteExportCommand(display, a, o); });
    c.registerCommand("bmp_pattern_to_bitmap",
                      [this, &display](Args& a, Out& o) { bmpPatternToBitmapCommand(res.bank, display, a, o); });
    c.registerCommand("version", versionCommand);
    c.registerCommand("set_background", [&display](Args& a, Out& o) { setBackgroundCommand(display, a, o); });
}
