#pragma once
// Drives the real editor frame by frame on the headless platform: scripted key states
// between frames, typed command lines, console output captured as printed, and the
// blinking elements placed on their visible or hidden half-cycle by moving the fake clock.

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"

class EditorDriver {
public:
    EditorDriver() {
        editor = std::make_unique<MappingEditor>(platform);
        EXPECT_EQ(editor->init(), 0);
        editor->loadResources();
    }

    MappingEditor& operator*() { return *editor; }
    MappingEditor* operator->() { return editor.get(); }

    void frame() { editor->runFrame(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    void down(int code) { platform.setKeyDown(code, true); }
    void up(int code) { platform.setKeyDown(code, false); }
    // Keys down for one frame, then up again (the release shows in the next frame).
    void tap(std::initializer_list<int> codes) {
        for (int code : codes) down(code);
        frame();
        for (int code : codes) up(code);
    }
    void tap(int code) { tap({code}); }

    // Title frame, Space frame, Starting frame: the editor is then in its Editing state
    // with the console shown and the greeting printed (and captured in `output`).
    void start() {
        frame();
        down(DIK::SPACE);
        frame();
        up(DIK::SPACE);
        ASSERT_NE(editor->console, nullptr);
        editor->console->setOutputListener([this](std::string_view text) { output.append(text); });
        frame();
        ASSERT_EQ(editor->state, EditorState::Editing);
    }

    // Runs a command line as if typed; returns what it printed after its echo.
    std::string run(std::string_view line) {
        output.clear();
        editor->console->enterLine(line);
        const std::string echo = "\n==> " + std::string(line) + " <==\n\n";
        if (output.compare(0, echo.size(), echo) == 0) return output.substr(echo.size());
        return output;
    }

    // The console key under Escape, through the typing path.
    void toggleConsole() { editor->onKeyMessage(254, true); }
    void hideConsole() {
        if (editor->console->shown()) toggleConsole();
    }

    // Editor with one S2 frame of one fragment, edit mode on, console hidden.
    void startEditing(std::string_view create = "create_mappings_s2") {
        start();
        run(create);
        run("edit");
        hideConsole();
    }

    // Moves the clock so that the next frame's run time lies on the wanted half of the
    // blink cycle (the whole part of run time x 4 odd means visible).
    void setBlink(bool visible) {
        const double now = editor->runTime();
        int quarter = static_cast<int>(std::floor(now * 4.0)) + 1;
        if (((quarter & 1) != 0) != visible) ++quarter;
        platform.advance(quarter / 4.0 + 0.05 - now);
    }

    const MappingFrame& currentFrame() {
        return editor->mappings().frames[static_cast<size_t>(editor->mappings().currentFrame)];
    }
    const MappingFragment& fragment(int index) { return currentFrame().fragments[static_cast<size_t>(index)]; }
    const MappingFragment& selected() { return fragment(editor->mappings().currentFragment); }
    // Changes made through the document, as the keys and commands make them.
    void setSelected(const Piece& fields) {
        editor->object->setFragment(editor->mappings().currentFrame, editor->mappings().currentFragment, fields);
    }
    template <class Change>
    void edit(Change change) {
        Piece fields = selected().fields();
        change(fields);
        setSelected(fields);
    }
    void select(int frame, int fragment) { editor->object->select(frame, fragment); }
    void selectFrame(int frame) { select(frame, editor->mappings().currentFragment); }
    void selectFragment(int fragment) { select(editor->mappings().currentFrame, fragment); }
    void setDisabled(bool disabled) { editor->object->setDisabled(editor->mappings().currentFrame, disabled); }
    // The selected frame with `count` fragments (new ones the defaultFragment).
    void setFragmentCount(int count) {
        StoredFrame frame = storeFrame(currentFrame());
        StoredFragment fresh;
        fresh.fields = defaultFragment().fields();
        frame.fragments.resize(static_cast<size_t>(count), fresh);
        editor->object->replaceFrame(editor->mappings().currentFrame, frame, "test");
    }
    void setImageLink(uint8_t link) {
        StoredFrame frame = storeFrame(currentFrame());
        frame.fragments[static_cast<size_t>(editor->mappings().currentFragment)].imageLink = link;
        editor->object->replaceFrame(editor->mappings().currentFrame, frame, "test");
    }
    const IndexedImage& screen() { return editor->displayFrame()->image; }

    // A copy of the object's tile store (pixels and tile count), to change and put back.
    PatternBank store() const {
        PatternBank bank;
        bank.image = editor->object->tiles().image;
        bank.tileCount = editor->object->tiles().tileCount;
        return bank;
    }
    // The object's 64 colours set to colour(i), as one change of the object, and shown.
    template <class Colour>
    void setColours(Colour colour) {
        PaletteWrite write;
        for (int i = 0; i < GENESIS_COLORS; ++i) {
            const Rgb c = colour(i);
            write.colors.push_back(PaletteEntry{c.red, c.green, c.blue, 255});
        }
        editor->object->change(ObjectChange{{}, {}, std::move(write), "test colours"});
        editor->showObjectColours();
    }
    // The object's tile store becomes `bank`, as one change of the object.
    void setStore(const PatternBank& bank) {
        editor->object->change(ObjectChange{ArtWrite{0, encodeTiles(bank, BANK_TILES), bank.tileCount, std::nullopt}, {}, {}, "test"});
    }

    HeadlessPlatform platform;
    std::unique_ptr<MappingEditor> editor;
    std::string output;
};

// Number of pixels of an image region holding the given index.
inline int countIndex(const IndexedImage& image, int index, int left = 0, int top = 0, int right = 320,
                      int bottom = 240) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += image.pixel(x, y) == index ? 1 : 0;
    return n;
}
