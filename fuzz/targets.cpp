#include "targets.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "headless.h"
#include "ogg_decode.h"
#include "ogg_pages.h"
#include "platform.h"
#include "runtime.h"
#include "sections.h"
#include "state.h"

namespace fuzz_targets {
namespace {

[[noreturn]] void print_and_abort(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

void require(bool ok, const std::string& what) {
    if (!ok) failure(what);
}

// The keys of a fuzz input, fourteen at each frame head (the ring holds
// 15). No one answers a wait: a game that waits for a key with none left
// ends there.
class ScriptedKeys : public platform::HeadlessBackend {
public:
    ScriptedKeys(const std::uint8_t* keys, std::size_t count) : keys_(keys), count_(count) {}
    void pace_frame() override {
        HeadlessBackend::pace_frame();
        for (int i = 0; i < 14 && next_ < count_; ++i)
            platform::key_ring().push(
                platform::KeyEntry::character(static_cast<char>(keys_[next_++])));
    }
    void sleep_ms(int) override { stop = true; }

private:
    const std::uint8_t* keys_;
    std::size_t count_;
    std::size_t next_ = 0;
};

// The save file goes to a folder of our own, made once per process and
// removed at its end.
char g_scratch[] = "/tmp/moorkeep-fuzz-XXXXXX";

void remove_scratch_folder() {
    if (::chdir("/") != 0) return;
    for (const char* name : {"/trmkp.dat", "/sound.ogg"}) {
        const std::string file = std::string(g_scratch) + name;
        std::remove(file.c_str());
    }
    ::rmdir(g_scratch);
}

void enter_scratch_folder() {
    static const bool entered = [] {
        if (!::mkdtemp(g_scratch) || ::chdir(g_scratch) != 0) print_and_abort("no scratch folder");
        std::atexit(remove_scratch_folder);
        return true;
    }();
    (void)entered;
}

std::vector<std::uint8_t> read_save_file() {
    std::ifstream in("trmkp.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void (*failure)(const std::string& what) = print_and_abort;

void save_file_load(const std::uint8_t* data, std::size_t size) {
    enter_scratch_folder();
    {
        std::ofstream out("trmkp.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // Bytes past the last field are never read by the load; here they are
    // the keys pressed in the frames.
    constexpr std::size_t file_size = 159;
    ScriptedKeys backend(data + std::min(size, file_size), size - std::min(size, file_size));
    game::reset_state();
    platform::start(backend);
    bool loaded = false;
    const int code = platform::run_program([&] {
        game::title_screen();
        loaded = game::load_game();
        if (!loaded) {
            game::new_game();
            game::star_placement();
            game::new_game_start();
        }
        if (loaded)
            require(game::hero.inside == 1 && game::room.y == 25 &&
                        (game::room.x == 50 || game::room.x == 2),
                    "a loaded game outside its save house");
        else
            require(game::room.x == 50 && game::room.y == 25 && game::hero.inside == 0,
                    "a new game outside the start room");
        for (int frame = 0; frame < 4; ++frame) {
            const game::Flow flow = game::run_frame();
            if (flow == game::Flow::map) game::map_screen();
            if (flow == game::Flow::death || flow == game::Flow::win) break;
        }
    });

    require(code == 0, "exit code " + std::to_string(code));
    if (!backend.error_boxes.empty()) failure("an error box: " + backend.error_boxes.front().text);
    // A load only reads. A save (the keys may walk to the plant) writes the
    // 38 fields and keeps every other byte; the file never gets shorter.
    const std::vector<std::uint8_t> after = read_save_file();
    if (game::save.savedThisVisit == 0) {
        require(after.size() == size && std::equal(after.begin(), after.end(), data),
                "the load changed the save file");
    } else {
        require(after.size() == std::max(size, file_size), "the save changed the file's length");
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool field = (i >= 3 && i < 151) || (i >= 155 && i < 159);
            if (!field)
                require(after[i] == (i < size ? data[i] : 0),
                        "the save changed a byte outside the fields");
        }
    }
}

void number_text(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[4] = {};
    std::memcpy(bytes, data, size < 4 ? size : 4);
    float x;
    std::memcpy(&x, bytes, 4);

    const std::string text = platform::number_to_string(x);
    const auto check = [&](bool ok, const char* what) {
        if (!ok) failure(std::string(what) + " of \"" + text + "\" for " + std::to_string(x));
    };
    check(!text.empty() && text.size() <= 13, "length");
    check(text[0] == (std::signbit(x) && !std::isnan(x) && x != 0 ? '-' : ' '), "sign");
    check(text.find_first_not_of(" -.0123456789E+NaInf") == std::string::npos, "characters");

    // The text reads back as the number, to seven significant digits.
    const double back = std::strtod(text.c_str(), nullptr);
    const double v = x;
    if (std::isnan(x))
        check(std::isnan(back), "value");
    else if (std::isinf(x))
        check(back == v, "value");
    else
        check(std::fabs(back - v) <= 5e-7 * std::fabs(v), "value");
}

void pen_path(const std::uint8_t* data, std::size_t size) {
    if (size < 10) return;
    // Byte 0 even: the start point as two whole numbers (as the game passes
    // them); odd: as two raw floats (NaN and the infinities included).
    const bool whole_start = data[0] % 2 == 0;
    double x, y;
    if (whole_start) {
        std::int16_t ix, iy;
        std::memcpy(&ix, data + 1, 2);
        std::memcpy(&iy, data + 3, 2);
        x = ix;
        y = iy;
    } else {
        float fx, fy;
        std::memcpy(&fx, data + 1, 4);
        std::memcpy(&fy, data + 5, 4);
        x = fx;
        y = fy;
    }
    const int colour = 1 + data[9] % 255;
    const std::string_view path(reinterpret_cast<const char*>(data + 10), size - 10);

    platform::HeadlessBackend backend;
    platform::start(backend);
    platform::set_screen_mode();
    platform::plot_point(x, y, colour);
    platform::draw_pen_path(path);

    // Drawn only in the pen's colour, and a bad path draws nothing of its
    // own and raises one error.
    int drawn = 0, stray = -1;
    for (std::uint8_t p : platform::screen_pixels()) {
        if (p != 0 && p != colour) stray = p;
        drawn += p != 0;
    }
    require(stray < 0, "a pixel in colour " + std::to_string(stray));
    require(backend.error_boxes.size() <= 1, "more than one error for one path");
    if (!backend.error_boxes.empty()) require(drawn <= 1, "a bad path drew");

    // The pen's last point is drawn (a move from a whole point ends on one).
    const double ex = platform::graphics_cursor_x(), ey = platform::graphics_cursor_y();
    if (whole_start && backend.error_boxes.empty() && (ex != x || ey != y) && ex >= 0 && ex < 320 &&
        ey >= 0 && ey < 200)
        require(platform::pixel(static_cast<int>(ex), static_cast<int>(ey)) == colour,
                "the pen's end point is not drawn");
}

void sound_file_decode(const std::uint8_t* data, std::size_t size) {
    enter_scratch_folder();
    {
        const std::vector<std::uint8_t> bytes = with_page_checksums(data, size);
        std::ofstream out("sound.ogg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    using namespace platform::desktop;
    Pcm pcm;
    if (!decode_ogg("sound.ogg", pcm)) {
        require(pcm.channels == 0 && pcm.samples.empty(), "a failed decode left a sound");
        return;
    }
    require(pcm.channels == 1 || pcm.channels == 2, std::to_string(pcm.channels) + " channels");
    require(pcm.rate >= min_sound_rate && pcm.rate <= max_sound_rate,
            "a rate of " + std::to_string(pcm.rate));
    require(!pcm.samples.empty() && pcm.samples.size() % pcm.channels == 0,
            std::to_string(pcm.samples.size()) + " samples");
    require(pcm.samples.size() <= max_sound_samples,
            std::to_string(pcm.samples.size()) + " samples, over the bound");
}

}  // namespace fuzz_targets
