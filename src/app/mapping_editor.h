#pragma once
// The application: owns everything the editor works on and runs its per-frame sequence:
// the title screen, the one-time preparation of the editor, then the editor itself.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/vdp2d_app.h"
#include "commands/clipboard_commands.h"
#include "console/console.h"
#include "editor/editing_keys.h"
#include "editor/mouse_editing.h"
#include "editor/view_settings.h"
#include "imagefiles/resources.h"
#include "model/sprite_object.h"

enum class EditorState { Title, Starting, Editing };

inline constexpr const char* EDITOR_GREETING =
    "this is the input/output console.\nyou turn this on and off using\nthe \"tilde\" key. you will always find\n"
    "it under the \"escape\" key!\n\nthe \"tab\" key will complete\nany command you have partly written.\n\n"
    "the \"up\"/\"down\" keys will view the\nlast 32 used commands in the order\nyou executed them, which saves you\n"
    "a lot of time!\n\nthe \"page up\",\"page down\",\"home\", and\n\"end\" keys will scroll the console\n"
    "output buffer!\n\npress shift+enter to\ndouble the window size!\n\npress alt+enter to switch\nto fullscreen!\n\n"
    "the \"escape\" key exits the program!\n\nwelcome to spritefold!\n\n";

inline constexpr const char* EDIT_MODE_QUIT_REFUSAL = "you cannot quit when being in\nedit mode!\n\n";
inline constexpr const char* UNSAVED_QUIT_WARNING = "unsaved changes! press escape again to quit\nwithout saving.\n\n";
inline constexpr const char* EDITOR_CAPTION = "Spritefold 3 Cobalt Edition";

class MappingEditor : public Vdp2dApp {
public:
    explicit MappingEditor(Platform& platform);
    ~MappingEditor() override;

    int update() override;
    // A close request from the window manager acts as Escape: refused while in edit mode,
    // and with unsaved changes only the second request quits.
    int handleMessage(const Message& message) override;

    // The resource start-up: font, built-in images, canvas, tile store, mappings storage.
    // Batch runs leave out the title picture, which they never show.
    void loadResources(const BuiltinImageSet& images = BuiltinImageSet::shipped());
    void releaseResources();

    // Leaves the title screen at once and prepares the editor as the Space key and the
    // following frame would (for batch runs); the greeting is printed only when asked.
    void enterEditor(bool printGreeting);
    // Composes one Editing frame without reading the keyboard (batch runs, screenshots).
    void composeEditingFrame(bool consoleVisible);
    // Back to the state right after the title screen was left: no mappings, no tiles, the
    // start palette and view, a fresh console (shown, commands registered, no greeting) and
    // no keys down. The console fuzzer reuses one editor this way.
    void resetSession();

    // Batch runs have no frame loop: the picture is composed when a command saves it.
    bool composeOnDemand = false;

    EditorState state = EditorState::Title;
    ViewSettings view;
    EditingKeys keys;
    MouseEditing mouseEditing;
    // The current sprite object: mappings, cues, art and palette under one history.
    std::unique_ptr<SpriteObject> object;
    std::optional<Rgb> transparentKey;  // the image colour imports leave out, when named
    // Copied frames and fragments: kept when another object is loaded, so they paste into it.
    Clipboard clipboard;
    const SpriteMappings& mappings() const { return object->mappings(); }
    std::unique_ptr<Console> console;
    EditorResources res;  // font, built-in pictures, canvas
    // The tiles the frames are drawn from, as video memory holds them: the object's tile
    // store, or with cues and their art what the selected frame's cues load.
    const PatternBank& vram();
    // The object's 64 colours into the display palette (entries 0-63), once the editor runs.
    void showObjectColours();

private:
    void titleFrame();
    void leaveTitle();
    void startingFrame(bool printGreeting);
    void editingFrame();
    void registerCommands();
    void requestQuit();
    // Escape or the close button: quits, or first warns about unsaved changes.
    void quitOrWarn();
    void undoOrRedo(HistoryRequest request);
    // The clipboard keys run the clipboard commands, printing to the console.
    void clipboardKey(ClipboardRequest request);
    void updateCaption();
    // A fresh object in the old one's storage.
    void newObject();
    MouseInput mouseInput() const;
    void drawStrip(IndexedImage& canvas);

    Palette startPalette_{};  // the palette as the Starting frame left it
    std::optional<uint64_t> quitWarnedAt_;  // object revision when unsaved changes were pointed out
    std::string shownCaption_;
    // Video memory filled by the selected frame's cues, and the frame and object revision it
    // was filled for.
    PatternBank cueBank_;
    struct CueFill {
        int32_t frame = -1;
        uint64_t revision = 0;
        friend bool operator==(const CueFill&, const CueFill&) = default;
    };
    std::optional<CueFill> cueFill_;
    bool titlePlaced_ = false;
    int32_t titleX_ = 0;
    int32_t titleY_ = 0;
};
