// The whole state of the game: one set of records and slot tables that
// live as long as the program. Every number is a float holding a whole
// number (flags 0 or 1); work is done in double and stored as float (sum).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace game {

using num = float;

// The one way to do arithmetic on game numbers: the terms are added left to
// right in double, and the sum is stored as float once, at the end.
// sum(bomb.timer, 1) is bomb.timer + 1; sum(hero.health, -4) takes 4 off.
template <class... Terms>
constexpr num sum(Terms... terms) {
    return static_cast<num>((... + static_cast<double>(terms)));
}

[[noreturn, gnu::cold, gnu::noinline]] inline void slot_out_of_range(int k, int size) {
    std::fprintf(stderr, "slot %d of a table of slots 1..%d\n", k, size);
    std::abort();
}

// A table of fixed slots counted from 1. A slot outside 1..N stops the
// program: it would read or write another record. The test costs nothing
// measurable in the frame, so every build keeps it.
template <class T, int N>
struct Slots {
    T slot[N]{};
    static constexpr int size = N;
    T& operator[](int k) { return slot[index(k)]; }
    const T& operator[](int k) const { return slot[index(k)]; }

private:
    static int index(int k) {
        if (k < 1 || k > N) [[unlikely]]
            slot_out_of_range(k, N);
        return k - 1;
    }
};

struct Hero {
    num x, y;
    num facing;  // a hero_facing code (codes.h)
    num health;
    num inside;
    num blastHit;  // the running explosion has hurt him
};

struct Room {
    num x, y;
    num justEntered;
};

struct Screen {
    num background;
};

struct Inventory {
    num crosses, spCharges, beastCharges, hasBoomerang, bombs, stars;
};

struct Save {
    num point;  // a save point of world::save_points (world.h), 0 = none
    num savedThisVisit;
    num failedThisVisit;  // a save failed in this visit: no retry until the hero leaves
};

struct Hud {
    num bombsShown;
    std::string spText, crossText, beastText, savedText;
};

struct Star {
    num here, roomX, roomY;
};

struct Pile {
    num here, bonus;
};

struct Item {
    num here;
};

struct Enemy {
    num alive, kind, active, x, y, damage, hp, spawnSide, hasHit;
    num facing;  // an enemy_facing code (codes.h)
    // blastHit: the slot's hit mark. While it is 1 the running explosion
    // skips the slot; the sword clears it on every slot it tests and sets
    // it on the slot it hits.
    num hitMark;
};

// Only the game's state lists it: enemy_draw_loop's slot counter and its
// copies of the slot being drawn; nothing else reads it.
struct EnemyDraw {
    num slot, kind, facing, x, y;
};

struct Drop {
    num x, y, bonus;
};

struct BombPickup {
    num roll, shown, x, y, bonus;
};

struct Bomb {
    num request, x, y, visible, ticking, timer, exploding;
};

struct Flash {
    num request, timer;
};

struct Sword {
    num active, timer, x, y;
};

struct Boomerang {
    num active, returning, x, y;
};

struct Chase {
    num tick;
};

struct SpMode {
    num on, darkDone, darkTimer;
};

struct BeastMode {
    num on, timer;
};

struct Input {
    std::string key;
    num pollCount;
    std::string answer;
};

struct Sounds {
    std::int32_t fuse, house;
};

// Only the game's state lists it: the win screen's colour of this pass.
struct Smiley {
    num colour;
};

struct State {
    Hero hero{};
    Room room{};
    Screen screen{};
    Inventory inventory{};
    Save save{};
    Hud hud{};
    Slots<Star, 8> star{};
    Pile spPile{}, crossPile{};
    Item beastPile{}, boomerangItem{};
    Slots<Item, 2> bigHeart{};
    Slots<Enemy, 8> enemy{};
    EnemyDraw enemyDraw{};
    Slots<Drop, 8> drop{};
    Slots<BombPickup, 2> bombPickup{};
    Bomb bomb{};
    Flash flash{};
    Sword sword{};
    Boomerang boomerang{};
    Chase chase{};
    SpMode spMode{};
    BeastMode beastMode{};
    Input input{};
    Sounds sounds{};
    Smiley smiley{};
};

// The one game state, and its records by name.
inline State state{};

inline Hero& hero = state.hero;
inline Room& room = state.room;
inline Screen& screen = state.screen;
inline Inventory& inventory = state.inventory;
inline Save& save = state.save;
inline Hud& hud = state.hud;
inline Slots<Star, 8>& star = state.star;
inline Pile& spPile = state.spPile;
inline Pile& crossPile = state.crossPile;
inline Item& beastPile = state.beastPile;
inline Item& boomerangItem = state.boomerangItem;
inline Slots<Item, 2>& bigHeart = state.bigHeart;
inline Slots<Enemy, 8>& enemy = state.enemy;
inline EnemyDraw& enemyDraw = state.enemyDraw;
inline Slots<Drop, 8>& drop = state.drop;
inline Slots<BombPickup, 2>& bombPickup = state.bombPickup;
inline Bomb& bomb = state.bomb;
inline Flash& flash = state.flash;
inline Sword& sword = state.sword;
inline Boomerang& boomerang = state.boomerang;
inline Chase& chase = state.chase;
inline SpMode& spMode = state.spMode;
inline BeastMode& beastMode = state.beastMode;
inline Input& input = state.input;
inline Sounds& sounds = state.sounds;
inline Smiley& smiley = state.smiley;

// Program start: every number 0, every text empty.
inline void reset_state() { state = State{}; }

}  // namespace game
