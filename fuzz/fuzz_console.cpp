// The console on an editor in its start state for every input (reset after each one): arbitrary command
// lines, typed character codes, key messages and held editing keys, with every command, in
// and out of edit mode. One editor serves the whole run (building one decodes every built-in
// picture), and files go to one private scratch folder, emptied before every input and
// whenever it holds more than SCRATCH_LIMIT bytes, and removed when the fuzzer exits; no file
// name can leave it, since '/' never reaches a command.
//
// The input is a list of records, one per line:
//   0x01 codes...       each byte typed into the console (typeKey); 0xFE shows/hides it
//   0x02 keys...        each byte b flips editing key b + 1 (0xFF flips none), then one frame runs
//                       (at most FRAMES_PER_INPUT frames an input: a frame costs as much as dozens
//                       of commands; a held key repeats from its 8th frame, so 16 frames
//                       reach every repeat state twice over)
//   0x03 n len16 bytes  writes len bytes (newlines included) to the file FILE_NAMES[n % 8]
//   0x04 scan codes...  key messages through the window's typing path: scan code
//                       (b + 1) & 0x7F, key up when bit 7 of b is set
//   0x05 events...      mouse messages of 5 bytes each: kind (low 2 bits: move, press,
//                       release, wheel; bit 7: right button), x and y as big-endian 16-bit
//                       window pixels (the wheel takes x as its steps); they act on the
//                       next frame
//   anything else       a command line, entered as if typed
// At the end an editor frame is composed with the console hidden and one with it shown,
// so the renderer, overlays and status text see whatever the commands left (0x02 records
// run whole frames on the way).

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"
#include "common/file_reader.h"
#include "compression/nemesis.h"
#include "fuzz_support.h"

#ifndef SPRITEFOLD_FUZZ_DATA
#error "SPRITEFOLD_FUZZ_DATA must name the test fixture folder"
#endif

namespace {

// Files every run starts with (made from the test fixtures), then free names for 0x03.
// Exports of wrapped tile counts reach 32 MiB a file; past this the folder is emptied
// (after the line that filled it, so a run stays reproducible).
constexpr uint64_t SCRATCH_LIMIT = uint64_t{64} << 20;

constexpr int FRAMES_PER_INPUT = 16;

constexpr std::array<const char*, 8> FILE_NAMES = {"a.gif", "a.bmp", "a.tlp", "a.nem",
                                                   "a.smp", "a.pal", "f0", "f1"};

struct StartFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> fixture(const char* relative) {
    const auto bytes = readFile(std::string(SPRITEFOLD_FUZZ_DATA) + "/" + relative);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

const std::vector<StartFile>& startFiles() {
    static const std::vector<StartFile> files = [] {
        std::vector<StartFile> list;
        list.push_back({"a.gif", fixture("gif/im_rose_interlaced.gif")});
        list.push_back({"a.bmp", fixture("bmp/im_8bit.bmp")});
        list.push_back({"a.png", fixture("png/im_indexed_4.png")});
        list.push_back({"a.tlp", fixture("e2e/tiles.tlp")});
        list.push_back({"a.nem", nemesisCompress(list.back().bytes)});
        list.push_back({"a.smp", fixture("e2e/expected_out.smp")});
        list.push_back({"a.pal", fixture("e2e/palette.bin")});
        return list;
    }();
    return files;
}

std::string_view nextLine(std::span<const uint8_t>& rest) {
    size_t n = 0;
    while (n < rest.size() && rest[n] != '\n') ++n;
    const std::string_view line(reinterpret_cast<const char*>(rest.data()), n);
    rest = rest.subspan(n < rest.size() ? n + 1 : n);
    return line;
}

// The mappings model stays whole whatever the commands and keys did: frames 0 .. frameCount - 1
// in use with 1-128 fragments each, every later slot free, the palette-line offset 0-3.
void checkModel(const MappingEditor& editor) {
    const SpriteMappings& m = editor.mappings();
    if (m.frameCount > MAX_FRAMES) std::abort();
    for (int i = 0; i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = m.frames[static_cast<size_t>(i)];
        if (i < m.frameCount) {
            if (!frame.inUse() || frame.fragmentCount < 1 || frame.fragmentCount > MAX_FRAGMENTS) std::abort();
        } else if (frame.inUse()) {
            std::abort();
        }
    }
    if (editor.view.paletteLineOffset < 0 || editor.view.paletteLineOffset > 3) std::abort();
}

struct Session {
    HeadlessPlatform platform;
    std::unique_ptr<MappingEditor> editor;
};

Session& session() {
    static Session* made = [] {
        auto* s = new Session;  // lives until exit, like the fuzzer itself
        s->editor = std::make_unique<MappingEditor>(s->platform);
        if (s->editor->init() != 0) std::abort();
        s->editor->loadResources();
        s->editor->enterEditor(false);
        s->editor->resetSession();
        return s;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratchFolder();
    std::atexit(fuzz::removeScratchFolder);
    startFiles();
    session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InScratchFolder inScratch;
    fuzz::emptyScratchFolder();
    for (const StartFile& file : startFiles()) fuzz::writeFile(file.name, file.bytes);

    HeadlessPlatform& platform = session().platform;
    platform.keys.fill(0);
    platform.messages.clear();
    MappingEditor* editor = session().editor.get();
    if (!editor->console) std::abort();
    Console& console = *editor->console;
    // SPRITEFOLD_FUZZ_ECHO=1 shows what the commands print (for reading a reproducer).
    static const bool echo = std::getenv("SPRITEFOLD_FUZZ_ECHO") != nullptr;
    if (echo) console.setOutputListener([](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); });

    int framesLeft = FRAMES_PER_INPUT;
    std::span<const uint8_t> rest(data, size);
    while (!rest.empty()) {
        const uint8_t kind = rest[0];
        if (kind == 0x03) {
            if (rest.size() < 4) break;
            const char* name = FILE_NAMES[rest[1] % FILE_NAMES.size()];
            const size_t length = std::min<size_t>(size_t{rest[2]} << 8 | rest[3], rest.size() - 4);
            fuzz::writeFile(name, rest.subspan(4, length));
            rest = rest.subspan(4 + length);
            continue;
        }
        const std::string_view line = nextLine(rest);
        if (kind == 0x01) {
            for (const char c : line.substr(1)) console.typeKey(static_cast<uint8_t>(c));
        } else if (kind == 0x02) {
            for (const char c : line.substr(1)) {
                // Shifted by one so that key 10 does not need the line separator.
                const auto b = static_cast<uint8_t>(c);
                if (b != 0xFF) platform.setKeyDown(b + 1, platform.keys[b + 1] < 0x80);
                if (framesLeft > 0) {
                    --framesLeft;
                    editor->runFrame();
                }
            }
        } else if (kind == 0x05) {
            const std::string_view events = line.substr(1);
            for (size_t i = 0; i + 5 <= events.size(); i += 5) {
                const auto byte = [&](size_t k) { return static_cast<uint8_t>(events[i + k]); };
                static constexpr std::array<MessageKind, 4> kinds = {MessageKind::MouseMove, MessageKind::MouseDown,
                                                                     MessageKind::MouseUp, MessageKind::MouseWheel};
                Message message;
                message.kind = kinds[byte(0) & 3];
                message.button = (byte(0) & 0x80) != 0 ? MOUSE_RIGHT : MOUSE_LEFT;
                message.x = static_cast<int16_t>(byte(1) << 8 | byte(2));
                message.y = static_cast<int16_t>(byte(3) << 8 | byte(4));
                message.param = message.x;
                editor->handleMessage(message);
            }
        } else if (kind == 0x04) {
            for (const char c : line.substr(1)) {
                const auto b = static_cast<uint8_t>(c);
                Message message;
                message.kind = (b & 0x80) != 0 ? MessageKind::KeyUp : MessageKind::KeyDown;
                message.scanCode = (b + 1) & 0x7F;
                editor->handleMessage(message);
            }
        } else {
            std::string command(line);
            for (char& c : command) {
                if (c == '/') c = '_';
            }
            console.enterLine(command);
            if (fuzz::scratchBytes() > SCRATCH_LIMIT) fuzz::emptyScratchFolder();
        }
        checkModel(*editor);
    }
    editor->composeEditingFrame(false);
    editor->composeEditingFrame(true);
    // Reset now rather than before the next input: what this input allocated is freed within
    // it, so libFuzzer's leak check (which reruns any input that frees less than it allocates)
    // only fires for real leaks.
    editor->resetSession();
    return 0;
}
