// The hero's bomb: laid at the hero, a 350-frame fuse, then an 11-frame
// explosion that takes 4 from everything in its square, once per target.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

constexpr double explode_at = 350;
constexpr double explosion_end = 360;
constexpr double blast_reach = 40;  // half side of the square, circle radius
constexpr double blast_damage = 4;

bool in_blast(double tx, double ty) {
    const double bx = bomb.x, by = bomb.y;
    if (!(bx - blast_reach <= tx && tx <= bx + blast_reach)) return false;
    return by - blast_reach <= ty && ty <= by + blast_reach;
}

}  // namespace

// Grey body without its corners, white fuse on top.
void draw_bomb_picture(double x, double y) {
    platform::draw_line(x, y + 1, x, y + 2, colour::dark_grey);
    platform::draw_line(x + 3, y + 1, x + 3, y + 2, colour::dark_grey);
    platform::draw_line(x + 1, y, x + 1, y + 3, colour::dark_grey);
    platform::draw_line(x + 2, y, x + 2, y + 3, colour::dark_grey);
    platform::draw_line(x + 2, y, x + 2, y - 4, colour::white);
}

Flow bomb_update() {
    // With no bomb in stock nothing of the bomb moves, a running blast included.
    if (!(inventory.bombs > 0)) return Flow::next;

    if (bomb.request == 1) {
        bomb.x = hero.x;
        bomb.y = hero.y;
        bomb.request = 0;
        bomb.visible = 1;
        bomb.ticking = 1;
        platform::play_sound(sounds.fuse);
    }

    if (bomb.visible == 1) {
        draw_bomb_picture(bomb.x, bomb.y);
        platform::plot_point(double(bomb.x) + 2, double(bomb.y) - 4, colour::red);  // the spark
    }

    if (bomb.ticking == 1) bomb.timer = sum(bomb.timer, 1);

    if (bomb.timer == explode_at) {
        platform::stop_sound(sounds.fuse);
        platform::play_sound_file("exp.ogg");
        bomb.exploding = 1;
        bomb.visible = 0;
    }

    if (bomb.exploding == 1) {
        platform::draw_circle(bomb.x, bomb.y, blast_reach, colour::red);

        if (hero.blastHit == 0 && in_blast(hero.x, hero.y)) {
            hero.health = sum(hero.health, -blast_damage);
            hero.blastHit = 1;
            if (hero.health <= 0) return Flow::death;
        }

        for (int k = 1; k <= 8; ++k) {
            Enemy& e = enemy[k];
            if (e.hitMark == 0 && in_blast(e.x, e.y)) {
                e.hp = sum(e.hp, -blast_damage);
                e.hitMark = 1;
                if (e.hp <= 0) e.alive = 0;
            }
        }
    }

    if (bomb.timer == explosion_end) {
        bomb.exploding = 0;
        bomb.ticking = 0;
        bomb.timer = 0;
        for (int k = 1; k <= 8; ++k) enemy[k].hitMark = 0;
        hero.blastHit = 0;
    }
    return Flow::next;
}

}  // namespace game
