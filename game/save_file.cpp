// The save file "trmkp.dat": 38 numbers at fixed byte positions, each the
// four bytes of a single-precision float, little-endian.
#include <array>
#include <bit>
#include <cstdint>

#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"
#include "world.h"

namespace game {
namespace {

constexpr const char* save_name = "trmkp.dat";
constexpr int file_number = 1;

struct Field {
    num* value;
    int position;  // 1-based: byte offset + 1
};

// Reader and writer share this one table, in this order.
std::array<Field, 38> fields() {
    std::array<Field, 38> f{};
    int n = 0;
    auto add = [&](num& v) {
        f[n] = {&v, 4 + 4 * n};
        ++n;
    };
    for (int k = 1; k <= 8; ++k) add(star[k].here);
    for (int k = 1; k <= 8; ++k) {
        add(star[k].roomX);
        add(star[k].roomY);
    }
    add(spPile.here);
    add(beastPile.here);
    add(boomerangItem.here);
    add(crossPile.here);
    add(bigHeart[1].here);
    add(bigHeart[2].here);
    add(inventory.crosses);
    add(inventory.spCharges);
    add(inventory.beastCharges);
    add(inventory.hasBoomerang);
    add(inventory.bombs);
    add(inventory.stars);
    add(hero.health);           // position 148
    f[n] = {&save.point, 156};  // 152..155 are not used
    return f;
}

using Bytes = std::array<std::uint8_t, 4>;

Bytes to_bytes(num v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

num from_bytes(const Bytes& b) {
    const std::uint32_t bits = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                               std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    return std::bit_cast<num>(bits);
}

// Each file operation reports its own failure in the error box and tells
// us whether it took effect; one failure ends the whole save or load.
bool write_all() {
    for (const Field& f : fields()) {
        Bytes b = to_bytes(*f.value);
        if (!platform::file_write_at(file_number, f.position,
                                     platform::make_byte_region(b.data(), b.size())))
            return false;
    }
    return true;
}

bool read_all() {
    for (const Field& f : fields()) {
        Bytes b{};
        if (!platform::file_read_at(file_number, f.position,
                                    platform::make_byte_region(b.data(), b.size())))
            return false;
        *f.value = from_bytes(b);
    }
    return true;
}

void start_in_save_house(world::RoomAt house) {
    platform::loop_sound(sounds.house);
    room.x = house.x;
    room.y = house.y;
    hero.x = 150;
    hero.y = 130;
    screen.background = background::grey_house;
    hero.inside = 1;
}

}  // namespace

void save_write() {
    bool ok = platform::open_file(save_name, file_number);
    if (ok) {
        ok = write_all();
        // Closed after a failed write too, so that file number 1 is free again.
        ok = platform::close_file(file_number) && ok;
    }
    // Only a save that reached the file is shown as saved; a failed one
    // waits for the next visit instead of failing again in every frame.
    if (ok)
        save.savedThisVisit = 1;
    else
        save.failedThisVisit = 1;
}

bool load_game() {
    bombPickup[1].roll = 1;
    bombPickup[2].roll = 1;
    if (!platform::open_file(save_name, file_number)) return false;
    const bool read = read_all();
    const bool closed = platform::close_file(file_number);
    if (!read || !closed) return false;  // a new game, with what was read
    for (const auto& p : world::save_points) {
        if (save.point == p.point) {
            start_in_save_house(p.room);
            return true;
        }
    }
    return false;
}

}  // namespace game
