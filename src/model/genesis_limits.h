#pragma once
// Every limit of the Genesis sprite hardware and of the mappings and DPLC formats that the
// program works to, each defined once. The tile store's own sizes (2048 tiles of 8 x 8
// pixels, 32 bytes a tile) are in video/pattern_bank.h, which this header takes in.

#include <cstdint>

#include "video/pattern_bank.h"

// Sprite mappings: at most 256 frames of at most 128 pieces.
inline constexpr int MAX_FRAMES = 256;
inline constexpr int MAX_FRAGMENTS = 128;

// A piece's pattern word: priority (15), palette line (14-13), vertical flip (12),
// horizontal flip (11), first tile (10-0).
inline constexpr uint16_t PATTERN_PRIORITY = 0x8000;
inline constexpr uint16_t PATTERN_LINE_MASK = 0x6000;
inline constexpr int PATTERN_LINE_SHIFT = 13;
inline constexpr uint16_t PATTERN_VFLIP = 0x1000;
inline constexpr uint16_t PATTERN_HFLIP = 0x0800;
inline constexpr uint16_t PATTERN_FLIPS = PATTERN_VFLIP | PATTERN_HFLIP;
inline constexpr uint16_t PATTERN_TILE_MASK = BANK_TILES - 1;  // 0x07FF: any tile of video memory
inline constexpr uint16_t PATTERN_FLAGS = static_cast<uint16_t>(~PATTERN_TILE_MASK);  // all but the tile
inline constexpr int PALETTE_LINES = 4;

// A piece's shape byte: width - 1 in bits 3-2, height - 1 in bits 1-0, in 8-pixel cells.
inline constexpr int MAX_PIECE_CELLS = 4;
inline constexpr uint8_t LARGEST_SHAPE = 0x0F;

// DPLC cues: one entry loads 1 to 16 tiles from art tile 0 to 4095, so a DPLC reaches at
// most 4111 art tiles; a frame's list holds at most 256 entries (255 in version 1).
inline constexpr int DPLC_MAX_TILES = 16;
inline constexpr int DPLC_MAX_OFFSET = 0xFFF;
inline constexpr int DPLC_MAX_ART_TILES = DPLC_MAX_OFFSET + DPLC_MAX_TILES;
inline constexpr int DPLC_MAX_ENTRIES = 256;
