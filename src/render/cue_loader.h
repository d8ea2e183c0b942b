#pragma once
// What the game does before drawing a frame that has a DPLC list: copy runs of tiles from the
// uncompressed art into video memory, each run after the one before, from tile 0.

#include <cstdint>
#include <span>

#include "model/sprite_mappings.h"
#include "video/pattern_bank.h"

// Fills bank tiles 0.. from the art (32 bytes a tile) by the cues and returns how many tiles
// were loaded. Art tiles past the end of the art load blank; tiles past the bank's 2048 wrap.
int32_t loadCuedTiles(PatternBank& bank, std::span<const uint8_t> art, std::span<const DplcEntry> cues);
