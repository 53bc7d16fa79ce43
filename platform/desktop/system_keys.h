// A second X connection that watches the game window for the keys freeglut
// does not report: Pause, Break, Scroll Lock and the rest (Caps Lock, Menu,
// Print, AltGr), which only end a pause. It also sees the window destroyed
// by another client, which freeglut lets pass.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "key_map.h"

namespace platform::desktop {

class SystemKeyListener {
public:
    using Handler = std::function<void(int system_key, Modifiers mods)>;
    using GoneHandler = std::function<void()>;
    // window: the X window id. Does nothing when the display cannot be had.
    // `gone` is called once when the window is destroyed. Throws
    // std::system_error when its thread cannot be started (a thread or
    // process limit): the program then ends, and its connection with it.
    void start(unsigned long window, Handler handler, GoneHandler gone);
    void stop();
    ~SystemKeyListener() { stop(); }

private:
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace platform::desktop
