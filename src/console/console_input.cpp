// The console's key handling: the command line, its history ring, Tab completion and the
// scroll keys. Every slot of the ring is ">" followed by the text and a terminator.

#include <algorithm>
#include <cstring>

#include "console/console.h"

namespace {

constexpr int32_t MAX_CARET = HISTORY_SLOT_SIZE - 1;  // 255: the terminator's place

uint32_t nextSlot(uint32_t slot) { return (slot + 1) % HISTORY_SLOTS; }
uint32_t previousSlot(uint32_t slot) { return (slot + HISTORY_SLOTS - 1) % HISTORY_SLOTS; }

}  // namespace

void Console::typeKey(int code) {
    if (code == KeyCode::Toggle) {
        // The toggle key does nothing else, whichever way it switches.
        shown_ = !shown_;
        return;
    }
    if (!shown_) return;

    switch (code) {
    case KeyCode::Enter:
        enterCommandLine();
        break;
    case KeyCode::Tab:
        completeCommandLine();
        break;
    case KeyCode::Backspace:
    case KeyCode::Left:
        if (caret_ > 1) {
            --caret_;
            currentLine()[static_cast<size_t>(caret_)] = '\0';
        }
        break;
    case KeyCode::Up:
        recallOlder();
        break;
    case KeyCode::Down:
        recallNewer();
        break;
    case KeyCode::PageUp:
        scrollBack_ = std::min(scrollBack_ + 2, lines_ - 31);
        break;
    case KeyCode::PageDown:
        scrollBack_ = std::max(scrollBack_ - 2, 0);
        break;
    case KeyCode::Home:
        scrollBack_ = 0;
        break;
    case KeyCode::End:
        scrollBack_ = lines_ - 31;
        break;
    default:
        if (code >= 32 && code <= 126) insertCharacter(static_cast<char>(code));
        break;
    }
}

void Console::insertCharacter(char ch) {
    if (caret_ >= MAX_CARET) return;
    auto& line = currentLine();
    line[static_cast<size_t>(caret_)] = ch;
    ++caret_;
    line[static_cast<size_t>(caret_)] = '\0';
}

void Console::enterCommandLine() {
    enterLine(commandLine());
    // An empty line is echoed but takes no slot, so it never pushes a stored line out.
    if (caret_ > 1) {
        currentSlot_ = nextSlot(currentSlot_);
        emptyCommandLine();
    }
    browseSlot_ = currentSlot_;
}

void Console::completeCommandLine() {
    const auto name = commands_.complete(commandLine());
    if (!name) return;
    // The name and one blank must leave room for the terminator.
    const size_t length = std::min(name->size(), static_cast<size_t>(MAX_CARET - 2));
    auto& line = currentLine();
    std::memcpy(line.data() + 1, name->data(), length);
    line[length + 1] = ' ';
    line[length + 2] = '\0';
    caret_ = static_cast<int32_t>(length + 2);
}

void Console::recallOlder() {
    for (;;) {
        browseSlot_ = previousSlot(browseSlot_);
        if (browseSlot_ == currentSlot_) {
            // Past the oldest line: the slot after the current one, empty until the ring fills.
            browseSlot_ = nextSlot(currentSlot_);
            break;
        }
        if (history_[browseSlot_][1] != '\0') break;
    }
    recallSlot(browseSlot_);
}

void Console::recallNewer() {
    if (browseSlot_ == currentSlot_) return;
    for (;;) {
        browseSlot_ = nextSlot(browseSlot_);
        if (browseSlot_ == currentSlot_) {
            emptyCommandLine();
            return;
        }
        if (history_[browseSlot_][1] != '\0') break;
    }
    recallSlot(browseSlot_);
}

void Console::recallSlot(uint32_t from) {
    auto& line = currentLine();
    if (from != currentSlot_) line = history_[from];
    line[MAX_CARET] = '\0';
    caret_ = static_cast<int32_t>(std::strlen(line.data()));
}

void Console::emptyCommandLine() {
    auto& line = currentLine();
    line.fill('\0');
    line[0] = '>';
    caret_ = 1;
}
