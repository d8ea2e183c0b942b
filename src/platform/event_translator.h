#pragma once
// Turns SDL events into the program's window messages: key events with set-1 scan codes,
// alt+enter and shift+enter as the two window commands, window state changes and close
// requests. Keeps the little state this needs (focus, Enter presses taken as commands).

#include <SDL_events.h>

#include <bitset>

#include "app/platform.h"

class EventTranslator {
public:
    // Fills `message` and returns true when the event has one; false for events the program
    // does not use (and for focus changes, which only change focused()).
    bool translate(const SDL_Event& event, Message& message);

    // Whether the window has the keyboard focus, as far as the events told; true at start,
    // since a newly shown window gets the focus.
    bool focused() const { return focused_; }

private:
    bool focused_ = true;
    // Enter keys whose press became a window command: their release is not passed on either.
    std::bitset<SDL_NUM_SCANCODES> commandKeys_;
};
