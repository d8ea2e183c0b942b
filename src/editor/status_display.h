#pragma once
// The status text listing the selected fragment's values.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/sprite_mappings.h"

struct IndexedImage;
struct Font;
struct ViewSettings;
struct StatusValues;

// The status text as drawn; "\r\n" ends each line. Extra lines (the frame count, the
// frame's cues) come below the usual text, so that it stays where it always was.
std::string formatStatusText(int32_t frame, int32_t paletteLineOffset, int32_t fragment, uint8_t imageLink,
                             const StatusValues& status, std::span<const std::string> extraLines = {});
// Draws the status text at the view's status position in COLOR_OUTLINE, the extra lines below
// it (each moved left as far as it must to end inside the canvas).
void drawStatusDisplay(IndexedImage& canvas, const Font& font, const ViewSettings& view, int32_t frame,
                       int32_t fragment, uint8_t imageLink, const StatusValues& status,
                       std::span<const std::string> extraLines = {});
// "frame 5 of 28, sprite 2 of 6": where the selection stands among the frames and the frame's pieces.
std::string positionStatusLine(int32_t frame, int32_t frameCount, int32_t fragment, int32_t fragmentCount);
// The frame's cues as "dplc: 4@000 8@004" (tiles and art offset in hex), wrapped to `columns`.
std::vector<std::string> cueStatusLines(std::span<const DplcEntry> cues, int32_t columns);
