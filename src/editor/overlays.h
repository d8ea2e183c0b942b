#pragma once
// The guides drawn under the sprite: grid, aim mark, palette map with its marker, and the
// tile preview shown while no mappings are loaded.

struct IndexedImage;
struct PatternBank;
struct ViewSettings;

// Built-in overlay images; any of them may be absent (a failed decode) and is then skipped.
struct OverlayImages {
    const IndexedImage* grid = nullptr;
    const IndexedImage* aim = nullptr;
    const IndexedImage* paletteMap = nullptr;
    const IndexedImage* paletteMarker = nullptr;
};

void drawOverlays(IndexedImage& canvas, const ViewSettings& view, const OverlayImages& images);
// Tiles 0 .. tileCount - 1 at their bank positions in the offset palette line; tile 2047 never.
void drawTilePreview(IndexedImage& canvas, const PatternBank& bank, int paletteLineOffset);
