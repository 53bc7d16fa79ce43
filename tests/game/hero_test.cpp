// The hero's sprite, pixel by pixel, for every facing and both looks.
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/case_names.h"

namespace {

using Art = std::vector<std::string>;

struct SpriteCase {
    const char* name;
    float x, y, facing, beast;
    int x0, y0;  // top-left of the patch compared
    Art art;
};
void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

// Grey 7, brown 6, beast 5. Patches run from (hero.x - 1, hero.y - 2),
// 8 x 9 pixels, unless a case near the screen edge says otherwise.
const Art blank = {"........", "........", "........", "........", "........",
                   "........", "........", "........", "........"};

// clang-format off
const SpriteCase sprite_cases[] = {
    {"Left", 50, 50, 1, 0, 49, 48,
     {"........",
      "........",
      "..77....",
      ".7667...",
      ".6666...",
      ".6666...",
      ".7667...",
      "..77....",
      "........"}},
    {"Right", 50, 50, 4, 0, 49, 48,
     {"........",
      "........",
      "..77....",
      ".7667...",
      ".6666...",
      ".6666...",
      "..66....",
      "........",
      "........"}},
    {"Up", 50, 50, 2, 0, 49, 48,
     {"........",
      "........",
      "..7777..",
      ".766777.",
      ".666677.",
      ".66667..",
      "..66....",
      "........",
      "........"}},
    {"Down", 50, 50, 3, 0, 49, 48,
     {"........",
      "........",
      "..7777..",
      ".766777.",
      ".666677.",
      ".66667..",
      "..66....",
      "........",
      "........"}},
    {"BeastLeft", 50, 50, 1, 1, 49, 48,
     {"........",
      "...55...",
      ".55555..",
      ".55555..",
      ".55555..",
      ".55555..",
      ".55555..",
      "...55...",
      "........"}},
    {"BeastRight", 50, 50, 4, 1, 49, 48,
     {"........",
      "...55...",
      ".55555..",
      ".55555..",
      ".55555..",
      ".55555..",
      ".55555..",
      "...55...",
      "........"}},
    {"BeastUp", 50, 50, 2, 1, 49, 48,
     {"........",
      "........",
      ".55555..",
      ".55555..",
      "5555555.",
      "5555555.",
      ".55555..",
      "........",
      "........"}},
    {"BeastDown", 50, 50, 3, 1, 49, 48,
     {"........",
      "........",
      ".55555..",
      ".55555..",
      "5555555.",
      "5555555.",
      ".55555..",
      "........",
      "........"}},
    {"NoFacing", 50, 50, 0, 0, 49, 48, blank},
    {"NoFacingBeast", 50, 50, 0, 1, 49, 48, blank},
    {"FacingOutOfRange", 50, 50, 5, 0, 49, 48, blank},
    // Half off the left edge: only dx 2 and 3 land on columns 0 and 1.
    {"LeftHalfOffScreen", -2, 50, 1, 0, 0, 48,
     {"....",
      "....",
      "7...",
      "67..",
      "66..",
      "66..",
      "67..",
      "7...",
      "...."}},
    // Beast bump above the top edge is clipped; the block's top row shows.
    {"BeastAtTopEdge", 50, 0, 2, 1, 49, 0,
     {".55555..",
      ".55555..",
      "5555555.",
      "5555555.",
      ".55555..",
      "........"}},
};
// clang-format on

class HeroSprite : public testing_support::SectionTest,
                   public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(HeroSprite, DrawsExactlyThePixelTable) {
    const SpriteCase& c = GetParam();
    game::hero.x = c.x;
    game::hero.y = c.y;
    game::hero.facing = c.facing;
    game::beastMode.on = c.beast;
    game::hero_draw();

    EXPECT_TRUE(testing_support::screen_shows(c.x0, c.y0, c.art));

    // Nothing outside the patch.
    int drawn = 0, expected = 0;
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x) drawn += platform::pixel(x, y) != 0;
    for (const auto& row : c.art)
        for (char ch : row) expected += ch != '.';
    EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(Looks, HeroSprite, ::testing::ValuesIn(sprite_cases),
                         testing_support::NameFrom(&SpriteCase::name));

}  // namespace
