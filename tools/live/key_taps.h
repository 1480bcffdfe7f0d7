// The interface library reads the keys' states once a frame, so a key pressed and released
// between two frames (a quick tap of Enter to end a field) is never seen down. Such a release is
// held back and given to it after the next frame, which then sees the key down once.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <vector>

class WbKeyTaps {
public:
    WbKeyTaps() {
        down.reserve(16);
        held.reserve(16);
    }
    // A key event on its way to the interface: false when it is a release to hold back.
    bool Pass(const SDL_Event &e) {
        if (e.type == SDL_KEYDOWN) {
            if (!e.key.repeat && down.size() < down.capacity()) down.push_back(e.key.keysym.sym);
            return true;
        }
        if (e.type != SDL_KEYUP || std::find(down.begin(), down.end(), e.key.keysym.sym) == down.end()) return true;
        if (held.size() == held.capacity()) return true;  // a burst of taps: the rest go as they come
        held.push_back(e);
        return false;
    }
    // After a frame: the releases held back, each given to pass, and a new frame's presses.
    template <typename Pass> void Flush(Pass pass) {
        down.clear();
        for (const SDL_Event &e : held) pass(e);
        held.clear();
    }

private:
    std::vector<SDL_Keycode> down;  // keys pressed since the last frame
    std::vector<SDL_Event> held;    // their releases, held back for the frame after
};
