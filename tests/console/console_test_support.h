#pragma once
// Helpers shared by the console tests: typing text key by key and the editor's command names.

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console_test {

// The editor's commands in the order it registers them.
inline constexpr std::array<const char*, 35> kEditorCommands = {
    "clear_palette", "clear", "screenshot", "pattern", "export_pattern", "save_mappings", "save_mappings_s3",
    "load_mappings_s3", "save_mappings_s2", "load_mappings_s2", "save_mappings_s1", "load_mappings_s1",
    "create_mappings_s3", "create_mappings_s2", "create_mappings_s1", "delete_mappings", "display_status", "status",
    "origin", "edit", "aim", "grid", "show_palette_map", "add_fragment", "del_fragment", "inc_frame", "dec_frame",
    "import_pattern", "rom_palette", "ram_palette", "palette_im", "palette_ex", "bmp_pattern_to_bitmap", "version",
    "set_background",
};

inline void registerDummyCommands(Console& console) {
    for (const char* name : kEditorCommands) console.registerCommand(name, [](CommandArgs&, Console&) {});
}

inline void typeText(Console& console, std::string_view text) {
    for (char ch : text) console.typeKey(static_cast<unsigned char>(ch));
}

inline void typeLine(Console& console, std::string_view text) {
    typeText(console, text);
    console.typeKey(KeyCode::Enter);
}

// A ring line with its trailing blanks cut off.
inline std::string trimmed(std::string_view line) {
    const size_t end = line.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1));
}

}  // namespace console_test
