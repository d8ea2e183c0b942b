#pragma once
// The status text listing the selected fragment's values.

#include <cstdint>
#include <string>

struct IndexedImage;
struct Font;
struct ViewSettings;
struct StatusValues;

// The status text as drawn; "\r\n" ends each line.
std::string formatStatusText(int32_t frame, int32_t paletteLineOffset, int32_t fragment, uint8_t imageLink,
                             const StatusValues& status);
// Draws the status text at the view's status position in COLOR_OUTLINE.
void drawStatusDisplay(IndexedImage& canvas, const Font& font, const ViewSettings& view, int32_t frame,
                       int32_t fragment, uint8_t imageLink, const StatusValues& status);
