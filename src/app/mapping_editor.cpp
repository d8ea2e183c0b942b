#include "app/mapping_editor.h"

MappingEditor::MappingEditor(Platform& platform) : Vdp2dApp(platform) { caption = "Spritefold 3 Cobalt Edition"; }

MappingEditor::~MappingEditor() = default;

int MappingEditor::update() {
    pollKeyboard();
    endKeyboardFrame();
    return 0;
}
