/*
 * Drives the sprite editor's screens and input on top of Vdp2dApp. Each update polls the keyboard
 * and runs the frame for the current state, from title through starting to editing, then refreshes
 * the caption and ends the key and mouse frame. Leaving the title creates the console, and
 * starting registers the commands. The editing frame draws the object with the video memory that
 * vram builds from cues, and applies keys and mouse only while the console is hidden. Quits go
 * through the unsaved-changes warning.
 */
#include "app/mapping_editor.h"
#include "commands/sprite_image_commands.h"
#include "editor/tile_strip.h"

#include <algorithm>
#include <cstdio>

#include "common/version.h"
#include "console/console_commands.h"
#include "editor/overlays.h"
#include "commands/mapping_commands.h"
#include "commands/palette_commands.h"
#include "render/cue_loader.h"
#include "render/sprite_renderer.h"

MappingEditor::MappingEditor(Platform& platform) : Vdp2dApp(platform) {
    caption = EDITOR_CAPTION;
    // Setting the shown caption to the initial one lets updateCaption skip the platform call until
    // the caption really changes.
    shownCaption_ = caption;
    // Typed characters go to the console; the toggle key shows or hides it at any time.
    characterCallback = [this](int code) {
        // Until the title is left there is no console, so typed characters are dropped.
        if (console) console->typeKey(code);
    };
}

MappingEditor::~MappingEditor() { releaseResources(); }

int MappingEditor::handleMessage(const Message& message) {
    // A window close is always consumed here and never reaches Vdp2dApp; in edit mode it only
    // prints the refusal.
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
    if (composeOnDemand || !object || !object->modified() || (quitWarnedAt_ && *quitWarnedAt_ == object->revision())) {
        requestQuit();
        return;
    }
    quitWarnedAt_ = object->revision();
    if (console) console->print(UNSAVED_QUIT_WARNING);
}

void MappingEditor::undoOrRedo(HistoryRequest request) {
    if (!console || request == HistoryRequest::None) return;
    if (request == HistoryRequest::Undo) {
        undoCommand(*object, *console);
    } else {
        redoCommand(*object, *console);
    }
    showObjectColours();
}

void MappingEditor::clipboardKey(ClipboardRequest request) {
    if (!console) return;
    switch (request) {
    case ClipboardRequest::None:
        return;
    case ClipboardRequest::CopyFragment:
        copyFragmentCommand(*object, clipboard, *console);
        break;
    case ClipboardRequest::PasteFragment:
        pasteFragmentCommand(*object, clipboard, *console);
        break;
    case ClipboardRequest::DuplicateFragment:
        duplicateFragmentCommand(*object, *console);
        break;
    case ClipboardRequest::CopyFrame:
        copyFrameCommand(*object, clipboard, *console);
        break;
    case ClipboardRequest::PasteFrame:
        pasteFrameCommand(*object, clipboard, *console);
        break;
    case ClipboardRequest::DuplicateFrame:
        duplicateFrameCommand(*object, *console);
        break;
    }
    showObjectColours();
}

const PatternBank& MappingEditor::vram() {
    // With cues and art loaded, video memory holds what the game loads for the selected frame.
    const SpriteMappings& m = mappings();
    // The frame index is clamped into 0 to MAX_FRAMES - 1, so a stray currentFrame cannot index
    // past the frames or the art.
    const int32_t frame = std::clamp<int32_t>(m.currentFrame, 0, MAX_FRAMES - 1);
    const TileArt& art = object->artOfFrame(frame);
    // Without loaded DPLC, art for the frame or loaded mappings, the object's own tiles are used
    // and the cache is cleared, so a later cued view reloads.
    if (!object->dplc().loaded || art.tileCount == 0 || !m.loaded()) {
        cueFill_.reset();
        return object->tiles();
    }
    const CueFill wanted{frame, object->revision()};
    // The bank is refilled only when the frame or the object's revision differs from the last
    // fill, so repeated calls within one frame cost no reload.
    if (cueFill_ != wanted) {
        cueFill_ = wanted;
        if (cueBank_.image.empty()) cueBank_.image.create(BANK_WIDTH, BANK_HEIGHT);
        cueBank_.tileCount = loadCuedTiles(cueBank_, art.bytes, m.frames[static_cast<size_t>(frame)].cues);
    }
    return cueBank_;
}

void MappingEditor::showObjectColours() {
    // Outside editing, or without an object or display, the display palette is left alone, so the
    // title's colours stay.
    if (state != EditorState::Editing || !object || displayFrame() == nullptr) return;
    std::copy(object->palette().begin(), object->palette().end(), displayFrame()->palette.begin());
}

MouseInput MappingEditor::mouseInput() const {
    auto button = [](const MouseButton& b) { return MouseButtonInput{b.down, b.pressed, b.released, b.pressX, b.pressY}; };
    return MouseInput{mouse.x, mouse.y, button(mouse.left), button(mouse.right), mouse.wheel};
}

void MappingEditor::drawStrip(IndexedImage& canvas) {
    // The selected piece's first tile, in its palette line as the frame shows it.
    const SpriteMappings& m = mappings();
    const MappingFrame& frame = m.frames[static_cast<size_t>(std::clamp<int32_t>(m.currentFrame, 0, MAX_FRAMES - 1))];
    // With no frame in use, tile stays -1 and the line is the view's offset alone.
    int32_t tile = -1;
    int line = view.paletteLineOffset;
    if (frame.inUse()) {
        const int32_t selected = std::clamp<int32_t>(m.currentFragment, 0, frame.fragmentCount - 1);
        const MappingFragment& piece = frame.fragments[static_cast<size_t>(selected)];
        tile = piece.tile();
        line += piece.paletteLine();
        scrollTileStrip(view, tile, vram().tileCount);
    }
    drawTileStrip(canvas, vram(), view, tile, line & 3);
}

void MappingEditor::newObject() {
    object = SpriteObject::replacing(std::move(object));
    // The cue cache is keyed only by frame and revision, so it is cleared here; otherwise a new
    // object at the same frame and revision would show the old bank.
    cueFill_.reset();
}

void MappingEditor::updateCaption() {
    std::string wanted = EDITOR_CAPTION;
    if (object && object->mappings().loaded()) {
        wanted += " - " + (object->fileName().empty() ? std::string("untitled") : object->fileName());
        if (object->modified()) wanted += "*";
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
        // Placed once and centred on 320 by 240: a picture 100 wide gets x 110, and with no
        // picture both offsets are the centre.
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
    // The key and mouse frames end only after the state's frame has read them.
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
    // The console is first created here and draws onto the display's image; the commands are
    // registered on the next update, in startingFrame.
    console = std::make_unique<Console>(res.font.get(), &display.image);
}

void MappingEditor::startingFrame(bool printGreeting) {
    state = EditorState::Editing;
    registerCommands();
    showObjectColours();
    // The palette as it stands right after the object's colours are shown is kept, and
    // resetSession restores it.
    startPalette_ = displayFrame()->palette;
    if (console) {
        console->setShown(true);
        if (printGreeting) console->print(EDITOR_GREETING);
    }
}

void MappingEditor::resetSession() {
    // enterEditor runs first, so even a reset from the title reaches the editing state with
    // startPalette_ captured before it is restored.
    enterEditor(false);
    DisplayFrame& display = *displayFrame();
    display.palette = startPalette_;
    newObject();
    transparentKey.reset();
    clipboard = Clipboard{};
    quitWarnedAt_.reset();
    view = ViewSettings{};
    keys = EditingKeys{};
    mouseEditing = MouseEditing{};
    mouse = MouseState{};
    keyState.fill(0);
    previousKeyState.fill(0);
    // A new console drops the old one's registered commands, so the table is registered again.
    console = std::make_unique<Console>(res.font.get(), &display.image);
    registerCommands();
    console->setShown(true);
}

void MappingEditor::enterEditor(bool printGreeting) {
    if (state == EditorState::Title) leaveTitle();
    // Both checks run in order, so one call from the title passes through starting into editing.
    if (state == EditorState::Starting) startingFrame(printGreeting);
}

void MappingEditor::editingFrame() {
    DisplayFrame& display = *displayFrame();
    IndexedImage& canvas = res.canvas;
    canvas.fill(COLOR_BACKGROUND);
    drawOverlays(canvas, view,
                 OverlayImages{res.grid.get(), res.aimMark.get(), res.paletteMap.get(), res.paletteMarker.get()});
    showObjectColours();
    const RenderSettings settings{view.originX, view.originY, view.paletteLineOffset};
    drawMappingFrame(mappings(), vram(), mappings().currentFrame, canvas, 0, 0, settings);

    if (view.tilesOn && mappings().loaded()) drawStrip(canvas);

    const bool consoleHidden = !console || !console->shown();
    // A drag in progress is cancelled whenever the console is shown or edit mode is off, so it
    // cannot finish later against changed state.
    if (!consoleHidden || !view.editMode) mouseEditing.cancel();
    if (consoleHidden) {
        const KeyInput input{keyState, previousKeyState};
        if (!mappings().loaded()) drawTilePreview(canvas, vram(), view.paletteLineOffset);
        if (view.editMode) {
            mouseEditing.apply(*object, view, mouseInput(), vram().tileCount);
            undoOrRedo(keys.historyKeys(input));
            clipboardKey(keys.clipboardKeys(input));
            const EditingDisplay shown = keys.editFragment(*object, view, input, runTime());
            drawEditingDisplay(canvas, res.font.get(), view, shown);
            // A key or drag the cue budget refused says why, on the console.
            if (const std::optional<std::string> refusal = object->takeRefusal(); refusal && console) {
                console->printFailure(*refusal);
            }
        }
        // Palette line and frame selection work whenever the console is hidden, whether or not
        // edit mode is on.
        keys.selectLineAndFrame(*object, view, input);
    }

    blit(canvas, display.image, 0, 0, 0, 0, -1, -1, KEY_NONE, NO_FILL);
    if (console) console->drawFrame(runTime());

    // Escape quits, through the unsaved warning, only outside edit mode; inside edit mode it
    // prints the refusal.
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
    // Key states are cleared so that no held key acts during the composed frame.
    keyState.fill(0);
    previousKeyState.fill(0);
    editingFrame();
    if (console) console->setShown(wasShown);
}

void MappingEditor::loadResources(const BuiltinImageSet& images) {
    ::loadResources(res, *displayFrame(), images);
    // Loading resources also replaces the object.
    newObject();
}

void MappingEditor::releaseResources() {
    // The object first (with any images its fragments own), then the pictures; the console
    // goes before the font it draws with.
    object.reset();
    console.reset();
    ::releaseResources(res);
}
