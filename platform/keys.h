// The key ring: keys pressed and not yet read, oldest first, at most 15.
// One writer (the window thread), one reader (the game thread), no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

struct KeyEntry {
    std::uint8_t length = 0;  // 1 for a character, 2 for an extended key
    char bytes[2] = {0, 0};

    static KeyEntry character(char c) { return {1, {c, 0}}; }
    static KeyEntry extended(std::uint8_t scan_code) {
        return {2, {'\0', static_cast<char>(scan_code)}};
    }
    std::string text() const { return std::string(bytes, length); }
};

class KeyRing {
public:
    static constexpr int capacity = 15;

    // Writer side. Returns false (the key is lost) when 15 entries wait.
    bool push(KeyEntry entry) {
        const unsigned head = head_.load(std::memory_order_relaxed);
        const unsigned tail = tail_.load(std::memory_order_acquire);
        if (head - tail >= static_cast<unsigned>(capacity)) return false;
        slots_[head % slots] = entry;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Reader side. Returns false when the ring is empty.
    bool pop(KeyEntry& out) {
        const unsigned tail = tail_.load(std::memory_order_relaxed);
        const unsigned head = head_.load(std::memory_order_acquire);
        if (head == tail) return false;
        out = slots_[tail % slots];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    int size() const {
        return static_cast<int>(head_.load(std::memory_order_acquire) -
                                tail_.load(std::memory_order_acquire));
    }

    // Only while no other thread touches the ring.
    void clear() {
        head_.store(0);
        tail_.store(0);
    }

private:
    static constexpr unsigned slots = 16;  // power of two, > capacity
    KeyEntry slots_[slots];
    std::atomic<unsigned> head_{0};
    std::atomic<unsigned> tail_{0};
};

}  // namespace platform
