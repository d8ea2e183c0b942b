#pragma once
// The editor's view settings and the console commands that change them.

#include <cstdint>

class CommandArgs;
class Console;
struct DisplayFrame;

struct ViewSettings {
    bool statusOn = true;
    bool editMode = false;
    bool paletteMapOn = true;
    bool aimOn = true;
    bool gridOn = true;
    int32_t originX = 160;  // where the mappings' (0, 0) lies on the canvas
    int32_t originY = 120;
    int32_t statusX = 192;
    int32_t statusY = 0;
    int32_t paletteMapX = 256;
    int32_t paletteMapY = 224;
    int32_t paletteLineOffset = 0;  // 0-3, added to every fragment's palette line (keys A and Z)
    bool tilesOn = false;           // the tile strip beside the frame
    int32_t tileStripTop = 0;       // its first row shown
};

// The view commands; each prints its message and changes only the view.
void displayStatusCommand(ViewSettings& view, Console& console);
void editCommand(ViewSettings& view, Console& console);
void showPaletteMapCommand(ViewSettings& view, Console& console);
void aimCommand(ViewSettings& view, Console& console);
void gridCommand(ViewSettings& view, Console& console);
void tilesCommand(ViewSettings& view, Console& console);
void originCommand(ViewSettings& view, CommandArgs& args, Console& console);
void statusCommand(ViewSettings& view, CommandArgs& args, Console& console);
// Sets palette entry 252, the canvas background.
void setBackgroundCommand(DisplayFrame& display, CommandArgs& args, Console& console);
