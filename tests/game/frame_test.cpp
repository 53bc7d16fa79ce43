// Whole frames through run_frame: which sections a pass runs indoors and
// out, what it draws over what where two pictures overlap, the early end
// at a room change, and the house sound on the closing screens.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/save_files.h"
#include "harness.h"
#include "support/case_names.h"

namespace {

using game::bomb;
using game::drop;
using game::enemy;
using game::hero;
using game::inventory;
using game::room;
using testing_support::push_key;

struct Px {
    int x, y, colour;
};

void expect_pixels(const std::vector<Px>& want) {
    for (const Px& p : want)
        EXPECT_EQ(platform::pixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
}

class FrameTest;

// A scripted start (state set, keys queued, maybe passes of its own), then
// `passes` passes of run_frame, then what the screen and the sounds show.
struct FrameCase {
    const char* name;
    std::function<void(FrameTest&)> start;
    int passes;
    std::vector<Px> shows;
    std::function<void(FrameTest&)> also;  // more checks, or none
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameTest : public testing_support::SectionTest {
public:
    testing_support::TempFolder folder;  // a save plant writes here

    void SetUp() override {
        SectionTest::SetUp();
        game::sounds.fuse = platform::open_sound("fuse.ogg");
        game::sounds.house = platform::open_sound("house.ogg");
        // Outdoors in a room without a house, the hero off the diagonal.
        room.x = 51;
        room.y = 25;
        game::screen.background = 2;
        hero.x = 100;
        hero.y = 60;
        hero.facing = 2;
        hero.health = 100;
        for (int k = 1; k <= 8; ++k) {
            game::star[k] = {1, game::num(10 + k), 40};
            place_enemy(k, -100, -100 - 10.0f * k);  // alive, far off the screen
        }
        for (int k = 1; k <= 2; ++k) game::bombPickup[k].roll = 1;  // waiting
    }

    // Alive and able to hurt: a red enemy with its prongs to the left.
    static void place_enemy(int k, float x, float y) {
        enemy[k] = {};
        enemy[k].alive = 1;
        enemy[k].active = 1;
        enemy[k].x = x;
        enemy[k].y = y;
        enemy[k].damage = 5;
        enemy[k].hp = 5;
    }

    static void go_inside(int room_x, int room_y, float background) {
        hero.inside = 1;
        room.x = game::num(room_x);
        room.y = game::num(room_y);
        game::screen.background = background;
        hero.x = 170;
        hero.y = 140;
    }

    // Up into the door box of save house 1 (room 50, 25) after the keys
    // already queued: the pass of the step, then the pass that goes in.
    static void enter_save_house() {
        hero.inside = 0;
        room.x = 50;
        room.y = 25;
        hero.x = 200;
        hero.y = 62;
        hero.facing = 2;
        push_key("w");
        game::run_frame();
        ASSERT_EQ(hero.inside, 0) << "the door takes the hero in only on the next pass";
        game::run_frame();
        ASSERT_EQ(hero.inside, 1);
        ASSERT_EQ(game::screen.background, 14);
    }

    // Key e with a bomb to spare: the next pass lays it where the hero stands.
    static void lay_bomb() {
        inventory.bombs = 2;
        push_key("e");
    }

    int played(const std::string& file) const {
        int n = 0;
        for (const auto& f : backend.files_played()) n += f == file;
        return n;
    }
    int events(platform::SoundEvent::Kind kind, std::int32_t handle) const {
        int n = 0;
        for (const auto& e : backend.sounds) n += e.kind == kind && e.handle == handle;
        return n;
    }
};

class FrameCases : public FrameTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameCases, ShowWhatThePassesDrew) {
    const FrameCase& c = GetParam();
    c.start(*this);
    if (HasFatalFailure()) return;
    for (int i = 0; i < c.passes; ++i) game::run_frame();
    expect_pixels(c.shows);
    if (c.also) c.also(*this);
}

// The bomb as laid at (x, y): body, fuse and spark.
std::vector<Px> laid_bomb(int x, int y) {
    return {{x + 1, y, 8},  {x, y + 1, 8},      {x + 3, y + 2, 8}, {x + 2, y + 3, 8},
            {x + 2, y, 15}, {x + 2, y - 2, 15}, {x + 2, y - 4, 4}};
}

// The random bomb lying at its own point: body and fuse.
void expect_random_bomb(int k) {
    const int x = int(game::bombPickup[k].x), y = int(game::bombPickup[k].y);
    SCOPED_TRACE("random bomb at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    expect_pixels(
        {{x + 1, y, 8}, {x, y + 1, 8}, {x + 3, y + 2, 8}, {x + 2, y + 3, 8}, {x + 2, y, 15}});
}

// The sections of the frame, each with its effect on the screen or the
// state; the outdoor-only ones with an indoor twin that shows them absent.
// clang-format off
const FrameCase section_cases[] = {
    {"DeadSlotLeavesADropAndComesBackAtAnEdge",
     [](FrameTest&) {
         FrameTest::place_enemy(3, 150, 80);
         enemy[3].alive = 0;  // killed while active
         enemy[3].kind = 4;
         ASSERT_TRUE(testing_support::set_rolls({{5, 2}, {4, 1}, {300, 40}}));
     },
     1,
     {{150, 80, 13}, {150, 85, 13}, {148, 82, 13}, {153, 82, 13}, {150, 79, 2}},
     [](FrameTest&) {
         EXPECT_EQ(drop[3].x, 150);
         EXPECT_EQ(enemy[3].alive, 1);
         EXPECT_EQ(enemy[3].kind, 2);  // a black one, with its stats
         EXPECT_EQ(enemy[3].damage, 7);
         EXPECT_EQ(enemy[3].hp, 3);
         EXPECT_EQ(enemy[3].x, 40);  // on the top edge, facing down
         EXPECT_EQ(enemy[3].y, -12);
         EXPECT_EQ(enemy[3].facing, 2);
     }},
    {"IndoorsADeadSlotStaysDeadWhileTheChaseMovesIt",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         FrameTest::place_enemy(3, 150, 80);
         enemy[3].alive = 0;
         enemy[3].kind = 4;
         game::chase.tick = 13;
     },
     1,
     {{150, 80, 0}, {150, 82, 0}, {151, 82, 0}},
     [](FrameTest&) {
         EXPECT_EQ(drop[3].x, 0);
         EXPECT_EQ(enemy[3].alive, 0);
         EXPECT_EQ(enemy[3].kind, 4);
         EXPECT_EQ(enemy[3].x, 151);  // a step toward the hero at (170, 140)
         EXPECT_EQ(enemy[3].y, 81);
     }},
    {"EnemyOnTheScreenIsDrawn",
     [](FrameTest&) { FrameTest::place_enemy(5, 130, 120); },
     1,
     {{130, 121, 4}, {130, 125, 4}, {134, 123, 4}, {127, 122, 4}},
     nullptr},
    {"IndoorsNoEnemyIsDrawn",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         FrameTest::place_enemy(5, 130, 120);
     },
     1,
     {{130, 121, 0}, {130, 125, 0}, {134, 123, 0}, {127, 122, 0}},
     nullptr},
    {"DropUnderTheHeroHeals",
     [](FrameTest&) { drop[2] = {100, 60, 0}; },
     1,
     {},
     [](FrameTest&) {
         EXPECT_GE(hero.health, 101);
         EXPECT_LE(hero.health, 112);
         EXPECT_EQ(drop[2].x, 0);
     }},
    {"IndoorsDropUnderTheHeroHeals",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         drop[2] = {170, 140, 0};
     },
     1,
     {},
     [](FrameTest&) {
         EXPECT_GE(hero.health, 101);
         EXPECT_LE(hero.health, 112);
         EXPECT_EQ(drop[2].x, 0);
     }},
    {"RandomBombTurnsUp",
     [](FrameTest&) { ASSERT_TRUE(testing_support::set_rolls({{1000, 0}, {1000, 1}})); },
     1,
     {},
     [](FrameTest&) {
         EXPECT_EQ(game::bombPickup[1].shown, 1);
         expect_random_bomb(1);
     }},
    {"IndoorsRandomBombShowsForOneFrame",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         ASSERT_TRUE(testing_support::set_rolls({{1000, 0}, {1000, 1}}));
     },
     1,
     {},
     [](FrameTest&) {
         expect_random_bomb(1);
         EXPECT_EQ(game::bombPickup[1].shown, 0);  // the interior sent it back
     }},
    {"BeastModeEndsAtItsCountAfterItsLastLook",
     [](FrameTest&) {
         game::beastMode.on = 1;
         game::beastMode.timer = 35999;
     },
     1,
     {{100, 60, 5}, {104, 64, 5}, {99, 62, 5}},
     [](FrameTest&) { EXPECT_EQ(game::beastMode.on, 0); }},
    {"IndoorsBeastModeEndsAtItsCount",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         game::beastMode.on = 1;
         game::beastMode.timer = 35999;
     },
     2,
     {{170, 140, 0}, {171, 140, 7}, {171, 141, 6}},  // the normal look again
     [](FrameTest&) { EXPECT_EQ(game::beastMode.on, 0); }},
    {"BladeShowsAndHits",
     [](FrameTest&) {
         FrameTest::place_enemy(4, 100, 52);
         push_key("s");
     },
     2,
     {{102, 55, 15}, {102, 58, 15}, {102, 60, 15}},
     [](FrameTest& t) {
         EXPECT_EQ(enemy[4].hp, 4);
         EXPECT_EQ(t.played("jab.ogg"), 1);
     }},
    {"IndoorsBladeShowsAndHits",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         FrameTest::place_enemy(4, 170, 132);
         push_key("s");
     },
     2,
     {{172, 135, 15}, {172, 140, 15}},
     [](FrameTest& t) {
         EXPECT_EQ(enemy[4].hp, 4);
         EXPECT_EQ(t.played("jab.ogg"), 1);
     }},
    {"BoomerangShowsAndKills",
     [](FrameTest&) {
         inventory.hasBoomerang = 1;
         FrameTest::place_enemy(6, 102, 61);
         push_key("k");
     },
     2,
     {{100, 59, 0}, {104, 63, 0}, {100, 63, 0}, {102, 61, 0}},
     [](FrameTest&) { EXPECT_EQ(enemy[6].alive, 0); }},
    {"IndoorsBoomerangShowsAndKills",
     [](FrameTest&) {
         FrameTest::go_inside(50, 25, 14);  // on yellow the black X shows
         inventory.hasBoomerang = 1;
         FrameTest::place_enemy(6, 172, 141);
         push_key("k");
     },
     2,
     {{170, 139, 0}, {174, 143, 0}, {172, 141, 0}},
     [](FrameTest&) { EXPECT_EQ(enemy[6].alive, 0); }},
    {"LaidBombShows",
     [](FrameTest&) { FrameTest::lay_bomb(); },
     2,
     laid_bomb(100, 60),
     [](FrameTest& t) { EXPECT_EQ(t.events(platform::SoundEvent::play, game::sounds.fuse), 1); }},
    {"IndoorsLaidBombShows",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         FrameTest::lay_bomb();
     },
     2,
     laid_bomb(170, 140),
     [](FrameTest& t) { EXPECT_EQ(t.events(platform::SoundEvent::play, game::sounds.fuse), 1); }},
    {"FlashWhitensAndClears",
     [](FrameTest&) {
         FrameTest::place_enemy(5, 130, 120);
         inventory.crosses = 1;
         game::flash.request = 1;
         game::flash.timer = 1;
     },
     2,
     // White; the enemy gone, its drop left where it fell.
     {{300, 190, 15}, {0, 199, 15}, {134, 123, 15}, {127, 122, 15}, {130, 125, 13}},
     nullptr},
    {"IndoorsFlashEndsOnTheGrassColour",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         FrameTest::place_enemy(5, 130, 120);
         inventory.crosses = 1;
         game::flash.request = 1;
         game::flash.timer = 10;
     },
     2,
     {{300, 190, 2}, {0, 199, 2}},
     [](FrameTest& t) {
         EXPECT_EQ(enemy[5].alive, 0);  // killed, and no new one indoors
         EXPECT_EQ(t.played("flash.ogg"), 1);
     }},
    {"IndoorsSpModeFleesOnTheGrassColour",
     [](FrameTest&) {
         FrameTest::go_inside(50, 25, 14);
         FrameTest::place_enemy(1, 160, 150);
         game::spMode.on = 1;
         game::spMode.darkDone = 1;
         inventory.spCharges = 1;
     },
     2,
     {{300, 190, 2}, {0, 199, 2}},
     [](FrameTest&) {
         EXPECT_EQ(enemy[1].x, 158);
         EXPECT_EQ(enemy[1].y, 152);
     }},
    {"SavePlantStaysAfterTheSave",
     [](FrameTest&) {
         FrameTest::enter_save_house();
         hero.x = 154;
         hero.y = 112;
     },
     2,
     {{154, 115, 10}, {154, 120, 10}, {150, 105, 10}, {158, 105, 10}},
     [](FrameTest&) {
         EXPECT_EQ(game::save.savedThisVisit, 1);
         EXPECT_EQ(testing_support::text_row(3, 15), "Game saved");
     }},
    {"BigHeartTwoShows",
     [](FrameTest&) {
         FrameTest::go_inside(75, 25, 0);
         game::bigHeart[2].here = 1;
     },
     1,
     {{149, 114, 12}, {149, 124, 12}, {140, 110, 12}, {158, 115, 12}},
     nullptr},
    // The chase step comes after the weapons and before the contact test.
    {"WeaponsStrikeBeforeTheChaseStep",
     [](FrameTest&) {
         inventory.hasBoomerang = 1;
         push_key("k");
         FrameTest::place_enemy(6, 105, 62);  // just right of the X's box
         game::chase.tick = 12;               // steps in the X's first flight
     },
     2,
     {},
     [](FrameTest&) {
         EXPECT_EQ(enemy[6].alive, 1);
         EXPECT_EQ(enemy[6].x, 104);
         EXPECT_EQ(enemy[6].y, 61);
     }},
    {"ChaseStepArrivesThenHurts",
     [](FrameTest&) {
         FrameTest::place_enemy(2, 99, 61);
         game::chase.tick = 13;
     },
     1,
     {},
     [](FrameTest& t) {
         EXPECT_EQ(hero.health, 95);
         EXPECT_EQ(t.played("hit.ogg"), 1);
     }},
    // Entering a house stops nothing that runs.
    {"EnteringKeepsTheBomb",
     [](FrameTest&) {
         FrameTest::lay_bomb();
         FrameTest::enter_save_house();  // laid in the door box, and in
     },
     1,
     laid_bomb(200, 61),
     nullptr},
    {"EnteringKeepsTheBoomerang",
     [](FrameTest&) {
         inventory.hasBoomerang = 1;
         push_key("k");  // thrown up from (200, 62)
         FrameTest::enter_save_house();
     },
     1,
     {{200, 60, 0}, {204, 64, 0}, {202, 62, 0}, {200, 64, 0}},
     nullptr},
    {"EnteringKeepsSpMode",
     [](FrameTest&) {
         game::spMode.on = 1;
         game::spMode.darkDone = 1;
         inventory.spCharges = 1;
         FrameTest::enter_save_house();
     },
     2,
     {{300, 190, 2}},
     [](FrameTest&) { EXPECT_EQ(game::spMode.on, 1); }},
    {"EnteringKeepsTheFlash",
     [](FrameTest&) {
         inventory.crosses = 1;
         game::flash.request = 1;
         game::flash.timer = 1;
         FrameTest::enter_save_house();
     },
     2,
     {{300, 190, 15}},
     nullptr},
    {"EnteringKeepsTheSwingAndBeastMode",
     [](FrameTest&) {
         game::beastMode.on = 1;
         push_key("s");  // swung up from (200, 62)
         FrameTest::enter_save_house();
     },
     1,
     {{202, 57, 15}, {202, 62, 15}, {170, 140, 5}, {169, 142, 5}},
     nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(FrameSections, FrameCases, ::testing::ValuesIn(section_cases),
                         testing_support::NameFrom(&FrameCase::name));

// Where two sections' pictures overlap, the later one in the frame shows.
// clang-format off
const FrameCase overlap_cases[] = {
    {"HeroOverTheStatusDisplay",
     [](FrameTest&) {
         hero.x = 20;
         hero.y = 2;
     },
     1,
     {{21, 2, 7}, {24, 2, 7}, {20, 3, 7}, {21, 3, 6}, {23, 3, 7}, {20, 4, 6}, {21, 6, 6}},
     nullptr},
    {"EnemyOverTheHero",
     [](FrameTest&) { FrameTest::place_enemy(1, 101, 59); },
     1,
     {{101, 60, 4}, {101, 61, 4}, {101, 63, 4}, {102, 61, 6}},
     nullptr},
    {"BombOverAnEnemy",
     [](FrameTest&) {
         FrameTest::place_enemy(1, 99, 60);
         FrameTest::lay_bomb();
     },
     2,
     {{103, 61, 8}, {103, 62, 8}, {101, 62, 8}, {103, 63, 4}, {101, 64, 4}},
     nullptr},
    {"BladeOverTheBomb",
     [](FrameTest&) {
         FrameTest::lay_bomb();
         push_key("s");
     },
     2,
     {{102, 56, 15}, {102, 55, 15}, {101, 61, 8}},  // the spark under the blade
     nullptr},
    {"BoomerangOverTheBlade",
     [](FrameTest&) {
         hero.facing = 3;
         inventory.hasBoomerang = 1;
         push_key("s");
         push_key("k");
     },
     2,
     {{102, 67, 0}, {102, 66, 15}, {102, 68, 15}},
     nullptr},
    {"RandomBombOverTheLaidBomb",
     [](FrameTest&) {
         inventory.bombs = 1;
         bomb.x = 150;
         bomb.y = 150;
         bomb.visible = 1;
         bomb.ticking = 1;
         bomb.timer = 10;
         game::bombPickup[1] = {0, 1, 150, 150, 0};
     },
     1,
     {{152, 146, 15}, {151, 150, 8}},  // the spark under the random bomb's fuse
     nullptr},
    {"HouseOverTheDrops",
     [](FrameTest&) {
         room.x = 50;
         drop[1] = {192, 60, 0};
     },
     1,
     {{192, 61, 8}, {192, 63, 13}, {190, 62, 13}},
     nullptr},
    {"InteriorWallsOverTheDrops",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         drop[1] = {150, 108, 0};
     },
     1,
     {{150, 110, 186}, {152, 110, 186}, {150, 112, 13}, {150, 108, 13}},
     nullptr},
    {"HouseOverTheHero",
     [](FrameTest&) {
         room.x = 50;
         hero.x = 188;  // on the roof's overhang, outside the door box
         hero.y = 52;
     },
     1,
     {{189, 52, 8}, {192, 52, 8}, {188, 53, 8}, {188, 54, 6}, {189, 55, 6}},
     [](FrameTest&) { EXPECT_EQ(hero.inside, 0); }},
    {"InteriorWallsOverTheHero",
     [](FrameTest&) {
         FrameTest::go_inside(25, 25, 0);
         hero.x = 105;
         hero.y = 120;
     },
     1,
     {{110, 121, 186}, {110, 122, 186}, {109, 121, 7}, {106, 121, 6}},
     nullptr},
    {"EntryFrameShowsTheHouse",
     [](FrameTest&) { FrameTest::enter_save_house(); },
     0,
     {{192, 55, 8}, {210, 61, 8}, {200, 59, 0}, {201, 61, 0}},
     nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(FrameOverlaps, FrameCases, ::testing::ValuesIn(overlap_cases),
                         testing_support::NameFrom(&FrameCase::name));

// A pass that crosses a room edge ends at the room change: no key is read
// and nothing after it is drawn; the next pass runs in the new room.
TEST_F(FrameTest, RoomChangeEndsThePass) {
    struct Case {
        const char* name;
        float from_x, to_x_now, to_x_next;
        bool house;
    };
    const Case cases[] = {
        {"into save house 1's room", 49, 50, 50, true},
        {"off the world's east edge", 100, 101, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        room.x = c.from_x;
        hero.x = 355;  // past the right edge
        drop[1] = {150, 80, 0};
        game::bombPickup[1] = {0, 1, 60, 150, 0};  // lying
        push_key("x");
        push_key("x");

        EXPECT_EQ(game::run_frame(), game::Flow::end_frame);
        EXPECT_EQ(platform::key_ring().size(), 2);
        EXPECT_EQ(game::input.pollCount, 0);
        EXPECT_EQ(room.x, c.to_x_now);
        EXPECT_EQ(hero.x, -12);
        EXPECT_EQ(hero.y, 60);
        expect_pixels({{150, 80, 2}, {150, 82, 2}, {192, 55, 2}, {200, 50, 2}});
        expect_pixels({{61, 150, 8}, {62, 146, 15}});  // drawn before the change
        EXPECT_EQ(game::bombPickup[1].shown, 0);

        EXPECT_EQ(game::run_frame(), game::Flow::next);
        EXPECT_EQ(platform::key_ring().size(), 0);
        EXPECT_EQ(hero.y, 62);
        EXPECT_EQ(room.x, c.to_x_next);
        expect_pixels({{150, 80, 13}, {150, 82, 13}, {192, 55, c.house ? 8 : 2}, {61, 150, 2}});
        for (int k = 2; k <= 8; ++k)
            EXPECT_EQ(drop[k].x, 0) << "no drop from the change, slot " << k;
    }
}

// The whole program: the closing screens stop no sound, so the house sound
// that loops since the door goes on looping to the end.
TEST(FrameGame, TheHouseSoundLoopsOnOnTheClosingScreens) {
    struct Case {
        const char* name;
        bool win;
        const char* first_row;
    };
    const Case cases[] = {
        {"the eighth star in a star house", true, "YOU WON GOT ALL 8 STARS CONGRATS!!"},
        {"the hero's own bomb in save house 1", false, "YOU DIED! GAME OVER :("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::GameRun run;
        run.keys[0] = {"1"};
        run.on_frame = [&](int frame) {
            if (frame == 1) {  // at the door: frame 1 goes in
                if (c.win) {
                    game::star[1] = {1, 51, 25};
                    room.x = 51;
                    inventory.stars = 7;
                }
                hero.x = 200;
                hero.y = 61;
            }
            if (frame == 2) {
                ASSERT_EQ(hero.inside, 1);
                if (c.win) {
                    hero.x = 150;  // on the star
                    hero.y = 110;
                } else {
                    hero.health = 4;
                    inventory.bombs = 2;
                    bomb.x = hero.x;
                    bomb.y = hero.y;
                    bomb.ticking = 1;
                    bomb.timer = 349;
                }
            }
        };
        // The win screen takes one key per pass, the death screen a line.
        run.keys[2] =
            c.win ? std::vector<std::string>{"a", "a", " "} : std::vector<std::string>{"\r"};
        run.stop_at = 20;
        run.run();
        EXPECT_TRUE(run.ended_by_program);
        EXPECT_EQ(testing_support::text_row(1, 15), c.first_row);
        if (c.win) {
            EXPECT_EQ(run.frames, 5) << "two frames and three passes of the win screen";
        }

        int loops = 0, stops = 0;
        for (const auto& e : run.backend.sounds) {
            if (e.handle != game::sounds.house) continue;
            loops += e.kind == platform::SoundEvent::loop;
            stops += e.kind == platform::SoundEvent::stop;
        }
        EXPECT_EQ(loops, 1);
        EXPECT_EQ(stops, 0);
    }
}

}  // namespace
