#pragma once
// Command tests written against a tile store and a display palette of their own, run on the
// object the commands now change: before each command the store and the 64 colours go into
// the object (as one change of it), after it they come back, so the tests check exactly
// what they checked.

#include <memory>

#include "model/sprite_object.h"
#include "video/display_frame.h"
#include "video/pattern_bank.h"

namespace patterns_test {

class ObjectSync {
public:
    void pushColours(const DisplayFrame& display) {
        PaletteWrite colours;
        colours.colors.assign(display.palette.begin(), display.palette.begin() + GENESIS_COLORS);
        object.change(ObjectChange{{}, {}, std::move(colours), "test colours"});
    }
    void pullColours(DisplayFrame& display) const {
        std::copy(object.palette().begin(), object.palette().end(), display.palette.begin());
    }
    void push(const PatternBank& bank, const DisplayFrame& display) {
        object.change(ObjectChange{ArtWrite{0, encodeTiles(bank, BANK_TILES), bank.tileCount, std::nullopt}, {}, {}, "test"});
        object.setTileSourceImage(bank.sourceImage ? std::make_unique<IndexedImage>(*bank.sourceImage) : nullptr);
        pushColours(display);
    }
    void pull(PatternBank& bank, DisplayFrame& display) const {
        bank.image = object.tiles().image;
        bank.tileCount = object.tiles().tileCount;
        bank.sourceImage = object.tiles().sourceImage ? std::make_unique<IndexedImage>(*object.tiles().sourceImage) : nullptr;
        pullColours(display);
    }
    // Runs a command on the object between a push and a pull.
    template <class Command>
    void around(PatternBank& bank, DisplayFrame& display, Command command) {
        push(bank, display);
        command(object);
        pull(bank, display);
    }

    SpriteObject object;
};

}  // namespace patterns_test
