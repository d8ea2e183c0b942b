#include "app/mapping_editor.h"
#include "app/sprite_image_commands.h"
#include "editor/tile_strip.h"

#include <algorithm>
#include <cstdio>

#include "common/version.h"
#include "console/console_commands.h"
#include "editor/overlays.h"
#include "mappings/mapping_commands.h"
#include "patterns/palette_commands.h"
#include "render/cue_loader.h"
#include "render/sprite_renderer.h"

MappingEditor::MappingEditor(Platform& platform) : Vdp2dApp(platform) {
    caption = EDITOR_CAPTION;
    shownCaption_ = caption;
    // Typed characters go to the console; the toggle key shows or hides it at any time.
    characterCallback = [this](int code) {
        if (console) console->typeKey(code);
    };
}

MappingEditor::~MappingEditor() { releaseResources(); }

int MappingEditor::handleMessage(const Message& message) {
    if (message.kind == MessageKind::Close) {
        if (state == EditorState::Editing && view.editMode) {
            if (console) console->print(EDIT_MODE_QUIT_REFUSAL);
        } else {
            quitOrWarn();
        }
        return 0;
    }
    return Vdp2dApp::handleMessage(message);
}

void MappingEditor::requestQuit() { postQuitMessage(0); }

void MappingEditor::quitOrWarn() {
    // Batch runs never ask; in the window a second Escape with nothing changed between quits.
    if (composeOnDemand || !document || !document->modified() ||
        (quitWarnedAt_ && *quitWarnedAt_ == document->revision())) {
        requestQuit();
        return;
    }
    quitWarnedAt_ = document->revision();
    if (console) console->print(UNSAVED_QUIT_WARNING);
}

void MappingEditor::undoOrRedo(HistoryRequest request) {
    if (!console || request == HistoryRequest::None) return;
    if (request == HistoryRequest::Undo) {
        undoCommand(*document, *console);
    } else {
        redoCommand(*document, *console);
    }
}

void MappingEditor::loadFrameCues() {
    // With cues and art loaded the tile store holds what the game loads for the selected frame.
    const SpriteMappings& m = mappings();
    if (!document->dplc().loaded || dplcArt.tileCount == 0 || !m.loaded()) {
        cueFill_.reset();
        return;
    }
    const int32_t frame = std::clamp<int32_t>(m.currentFrame, 0, MAX_FRAMES - 1);
    const CueFill wanted{frame, document->revision(), dplcArt.revision};
    if (cueFill_ == wanted) return;
    cueFill_ = wanted;
    res.bank.tileCount = loadCuedTiles(res.bank, dplcArt.bytes, m.frames[static_cast<size_t>(frame)].cues);
}

MouseInput MappingEditor::mouseInput() const {
    auto button = [](const MouseButton& b) { return MouseButtonInput{b.down, b.pressed, b.released, b.pressX, b.pressY}; };
    return MouseInput{mouse.x, mouse.y, button(mouse.left), button(mouse.right), mouse.wheel};
}

void MappingEditor::drawStrip(IndexedImage& canvas) {
    // The selected piece's first tile, in its palette line as the frame shows it.
    const SpriteMappings& m = mappings();
    const MappingFrame& frame = m.frames[static_cast<size_t>(std::clamp<int32_t>(m.currentFrame, 0, MAX_FRAMES - 1))];
    int32_t tile = -1;
    int line = view.paletteLineOffset;
    if (frame.inUse()) {
        const int32_t selected = std::clamp<int32_t>(m.currentFragment, 0, frame.fragmentCount - 1);
        const uint16_t pattern = frame.fragments[static_cast<size_t>(selected)].pattern;
        tile = pattern & 0x7FF;
        line += (pattern >> 13) & 3;
        scrollTileStrip(view, tile, res.bank.tileCount);
    }
    drawTileStrip(canvas, res.bank, view, tile, line & 3);
}

void MappingEditor::newDocument() {
    document = MappingsDocument::replacing(std::move(document));
    document->setArtHook([this](const ArtChange& change, bool undo) { applyArtChange(change, undo, res.bank, dplcArt); });
}

void MappingEditor::updateCaption() {
    std::string wanted = EDITOR_CAPTION;
    if (document && document->mappings().loaded()) {
        wanted += " - " + (document->fileName().empty() ? std::string("untitled") : document->fileName());
        if (document->modified()) wanted += "*";
    }
    if (wanted == shownCaption_) return;
    shownCaption_ = wanted;
    caption = wanted;
    platform().setCaption(wanted.c_str());
}

int MappingEditor::update() {
    if (!titlePlaced_) {
        titlePlaced_ = true;
        const int32_t w = res.titlePicture ? res.titlePicture->width : 0;
        const int32_t h = res.titlePicture ? res.titlePicture->height : 0;
        titleX_ = 160 - w / 2;
        titleY_ = 120 - h / 2;
    }
    pollKeyboard();
    switch (state) {
    case EditorState::Title:
        titleFrame();
        break;
    case EditorState::Starting:
        startingFrame(true);
        break;
    case EditorState::Editing:
        editingFrame();
        break;
    }
    updateCaption();
    endKeyboardFrame();
    endMouseFrame();
    return 0;
}

void MappingEditor::titleFrame() {
    DisplayFrame& display = *displayFrame();
    display.setColor(COLOR_BACKGROUND, 23, 36, 62);
    display.clearFrame(COLOR_BACKGROUND);
    if (res.titlePicture) blit(*res.titlePicture, display.image, titleX_, titleY_, 0, 0, -1, -1, KEY_FROM_SOURCE, NO_FILL);
    if (const Font* font = res.font.get()) {
        char version[32];
        std::snprintf(version, sizeof version, "version %d.%02d", VERSION_MAJOR, VERSION_MINOR);
        font->drawText(display.image, 112, 204, version, COLOR_TITLE_VERSION);
        font->drawText(display.image, 72, 24, "press space to begin...", COLOR_TITLE_TEXT);
    }
    if (keyPhase(DIK::SPACE) == KeyPhase::Pressed) leaveTitle();
    if (keyPhase(DIK::ESCAPE) == KeyPhase::Pressed) requestQuit();
}

void MappingEditor::leaveTitle() {
    DisplayFrame& display = *displayFrame();
    state = EditorState::Starting;
    decodeGrid(res, display);
    display.setColor(COLOR_PALETTE_MAP, 120, 180, 190);
    display.setColor(COLOR_BACKGROUND, 0, 52, 76);
    display.clearFrame(COLOR_BACKGROUND);
    console = std::make_unique<Console>(res.font.get(), &display.image);
}

void MappingEditor::startingFrame(bool printGreeting) {
    state = EditorState::Editing;
    registerCommands();
    clearPaletteCommand(*displayFrame());
    startPalette_ = displayFrame()->palette;
    if (console) {
        console->setShown(true);
        if (printGreeting) console->print(EDITOR_GREETING);
    }
}

void MappingEditor::resetSession() {
    enterEditor(false);
    DisplayFrame& display = *displayFrame();
    display.palette = startPalette_;
    newDocument();
    dplcArt = TileArt{};
    transparentKey.reset();
    cueFill_.reset();
    quitWarnedAt_.reset();
    view = ViewSettings{};
    keys = EditingKeys{};
    mouseEditing = MouseEditing{};
    mouse = MouseState{};
    res.bank.tileCount = 0;
    res.bank.sourceImage.reset();
    res.bank.image.fill(0);
    keyState.fill(0);
    previousKeyState.fill(0);
    console = std::make_unique<Console>(res.font.get(), &display.image);
    registerCommands();
    console->setShown(true);
}

void MappingEditor::enterEditor(bool printGreeting) {
    if (state == EditorState::Title) leaveTitle();
    if (state == EditorState::Starting) startingFrame(printGreeting);
}

void MappingEditor::editingFrame() {
    DisplayFrame& display = *displayFrame();
    IndexedImage& canvas = res.canvas;
    canvas.fill(COLOR_BACKGROUND);
    drawOverlays(canvas, view,
                 OverlayImages{res.grid.get(), res.aimMark.get(), res.paletteMap.get(), res.paletteMarker.get()});
    loadFrameCues();
    const RenderSettings settings{view.originX, view.originY, view.paletteLineOffset};
    drawMappingFrame(mappings(), res.bank, mappings().currentFrame, canvas, 0, 0, settings);

    if (view.tilesOn && mappings().loaded()) drawStrip(canvas);

    const bool consoleHidden = !console || !console->shown();
    if (!consoleHidden || !view.editMode) mouseEditing.cancel();
    if (consoleHidden) {
        const KeyInput input{keyState, previousKeyState};
        if (!mappings().loaded()) drawTilePreview(canvas, res.bank, view.paletteLineOffset);
        if (view.editMode) {
            mouseEditing.apply(*document, view, mouseInput(), res.bank.tileCount);
            undoOrRedo(keys.historyKeys(input));
            const EditingDisplay shown = keys.editFragment(*document, view, input, runTime());
            drawEditingDisplay(canvas, res.font.get(), view, shown);
        }
        keys.selectLineAndFrame(*document, view, input);
    }

    blit(canvas, display.image, 0, 0, 0, 0, -1, -1, KEY_NONE, NO_FILL);
    if (console) console->drawFrame(runTime());

    if (keyPhase(DIK::ESCAPE) == KeyPhase::Pressed) {
        if (!view.editMode) {
            quitOrWarn();
        } else if (console) {
            console->print(EDIT_MODE_QUIT_REFUSAL);
        }
    }
}

void MappingEditor::composeEditingFrame(bool consoleVisible) {
    const bool wasShown = console && console->shown();
    if (console) console->setShown(consoleVisible);
    keyState.fill(0);
    previousKeyState.fill(0);
    editingFrame();
    if (console) console->setShown(wasShown);
}

void MappingEditor::loadResources(const BuiltinImageSet& images) {
    ::loadResources(res, *displayFrame(), images);
    newDocument();
}

void MappingEditor::releaseResources() {
    // Mappings first (with any images their fragments own), then the pictures; the
    // console goes before the font it draws with.
    document.reset();
    console.reset();
    ::releaseResources(res);
}
