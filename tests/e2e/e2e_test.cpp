// The real program in a real (virtual) X server: keys typed with xdotool,
// pictures taken with ImageMagick's import, every virtual pixel sampled at
// its centre. Every wait has a deadline.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "live_game.h"
#include "platform.h"
#include "runtime.h"
#include "support/case_names.h"
#include "x11_window.h"

extern char** environ;

namespace {

using namespace e2e;

// The status display of a new game: the three lines in white on the
// outdoor green of the start room.
platform::Pixels status_reference() {
    platform::HeadlessBackend headless;
    platform::start(headless);
    platform::set_screen_mode();
    platform::set_colour(15, 2);
    platform::clear_screen();
    platform::print_string("health: ( 100 / 300)|bombs: ( 0 / 60)", 1);
    platform::print_string("STARS: 0", 1);
    return platform::screen_pixels();
}

// The hero facing up and facing right; '.' is the background.
// clang-format off
const char* const hero_up[] = {
    ".gggg.",
    "gbbggg",
    "bbbbgg",
    "bbbbg.",
    ".bb...",
};
// clang-format on
// clang-format off
const char* const hero_right[] = {
    ".gg.",
    "gbbg",
    "bbbb",
    "bbbb",
    ".bb.",
};
// clang-format on

template <std::size_t N>
std::string rows(const char* const (&r)[N]) {
    std::string out;
    for (const char* row : r) out += std::string(row) + "\n";
    return out;
}

// The hero's colours as letters: g grey (7), b brown (6), '.' the green.
std::string hero_art(const Shot& s, int x, int y, int w) {
    std::string got = art(s, x, y, w, 5);
    for (char& c : got)
        if (c != '\n') c = c == '7' ? 'g' : c == '6' ? 'b' : c == '2' ? '.' : c;
    return got;
}

// ---- The tests ---------------------------------------------------------------------

TEST_F(LiveGame, TitleScreenFillsTheScreenPixelForPixel) {
    const platform::Pixels title = title_reference();
    start_game();
    bool met = false;
    const Shot s =
        wait_for_picture([&](const Shot& s) { return shows_title(s, title); }, 30s, &met);
    ASSERT_TRUE(s.ok()) << "no picture could be taken";
    EXPECT_TRUE(met) << mismatches(s, title, 0, platform::screen_height)
                     << " virtual pixels differ; top left:\n"
                     << art(s, 0, 0, 60, 50) << log();
}

TEST_F(LiveGame, NewGameShowsTheStatusDisplayAndTheHeroThenPauseHoldsIt) {
    const platform::Pixels title = title_reference();
    const platform::Pixels status = status_reference();
    const auto& pal = platform::palette();
    // The game is held with Pause before the enemies come in from the edges
    // (about 0.4 s). A machine too busy to get there in time spoils the
    // picture with them, so a fresh start is tried; a real fault fails
    // every time.
    bool met = false;
    std::string why;
    Shot previous;
    for (int attempt = 0; attempt < 3; ++attempt) {
        game.kill_now();
        start_game();
        wait_for_picture([&](const Shot& s) { return shows_title(s, title); }, 30s, &met);
        ASSERT_TRUE(met) << "the title screen never showed\n" << log();

        ASSERT_TRUE(key("1"));
        // The first game picture: the green of the start room, watched one
        // pixel at a time so that Pause follows it closely.
        ASSERT_TRUE(wait_for_pixel(160, 190, pal[2], 15s)) << "no game picture after \"1\"\n"
                                                           << log();
        pause_game();
        previous = shot();

        why.clear();
        if (mismatches(previous, status, 0, 24) != 0)
            why += "status display:\n" + art(previous, 0, 0, 80, 24);
        if (hero_art(previous, 100, 100, 6) != rows(hero_up))
            why += "the hero at (100, 100):\n" + art(previous, 100, 100, 6, 5);
        if (why.empty()) break;
    }
    ASSERT_EQ(why, "");
    EXPECT_TRUE(game.running());

    // The key that ends the pause is taken by the platform: only the
    // second "d" moves the hero, one pixel to the right.
    ASSERT_TRUE(key("d"));
    ASSERT_TRUE(key("d"));
    auto at = [&](int x) {
        return [&, x](const Shot& now) { return hero_art(now, x, 100, 4) == rows(hero_right); };
    };
    wait_for_picture(at(101), 10s, &met);
    EXPECT_TRUE(met) << "the hero never faced right at (101, 100)\n"
                     << art(previous, 96, 96, 12, 12);
    wait_for_picture(at(102), 1s, &met);
    EXPECT_FALSE(met) << "the key that ended the pause moved the hero too";
}

// Alt+Enter from the full screen the game asks for: smoothed, square
// pixels (a whole scale of 4 here, so unsmoothed it is the same picture),
// square and smoothed, then the 640 x 400 window.
TEST_F(LiveGame, AltEnterCyclesTheDisplayStates) {
    const platform::Pixels title = title_reference();
    start_game();
    bool met = false;
    wait_for_picture([&](const Shot& s) { return shows_title(s, title); }, 30s, &met);
    ASSERT_TRUE(met) << "the title screen never showed\n" << log();

    struct Step {
        const char* state;
        std::function<bool(const Shot&)> shows;
    };
    const Step steps[] = {
        {"stretched and smoothed", [](const Shot& s) { return s.blended() > 500; }},
        {"square pixels", [&](const Shot& s) { return shows_title(s, title); }},
        {"square and smoothed", [](const Shot& s) { return s.blended() > 500; }},
        {"the window",
         [&](const Shot& s) {
             // Twice the size at the top left, black beyond it.
             return mismatches(s, title, 0, platform::screen_height, 2) == 0 &&
                    same(s.at(200, 150), platform::Rgb{0, 0, 0});
         }},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(key("alt+Return"));
        const Shot s = wait_for_picture(step.shows, 10s, &met);
        EXPECT_TRUE(met) << step.state << "\n" << art(s, 0, 0, 60, 20);
    }
}

struct EndCase {
    const char* what;
    const char* keys;  // "" for closing the window
    bool in_game;      // press "1" first
    friend std::ostream& operator<<(std::ostream& o, const EndCase& c) { return o << c.what; }
};

class EndsOfTheProgram : public LiveGame, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndsOfTheProgram, ExitWithCodeZero) {
    const EndCase& c = GetParam();
    const platform::Pixels title = title_reference();
    start_game();
    bool met = false;
    wait_for_picture([&](const Shot& s) { return shows_title(s, title); }, 30s, &met);
    ASSERT_TRUE(met) << "the title screen never showed\n" << log();
    if (c.in_game) {
        const auto& pal = platform::palette();
        ASSERT_TRUE(key("1"));
        wait_for_picture([&](const Shot& s) { return same(s.at(160, 190), pal[2]); }, 15s, &met);
        ASSERT_TRUE(met) << "no game picture after \"1\"";
    }
    if (*c.keys) {
        ASSERT_TRUE(key(c.keys));
    } else {
        ASSERT_TRUE(close_window());
    }
    const auto code = game.wait_exit(10s);
    ASSERT_TRUE(code.has_value()) << c.what << ": the program did not end\n" << log();
    EXPECT_EQ(*code, 0) << c.what << "\n" << log();
}

INSTANTIATE_TEST_SUITE_P(Ways, EndsOfTheProgram,
                         ::testing::Values(EndCase{"closing the window in the menu", "", false},
                                           EndCase{"closing the window in the game", "", true},
                                           EndCase{"Alt+F4", "alt+F4", false},
                                           EndCase{"Ctrl+Break", "ctrl+Pause", true},
                                           EndCase{"Ctrl+Scroll Lock", "ctrl+Scroll_Lock", false}),
                         testing_support::NameFromWhat());

// ---- Ending a pause --------------------------------------------------------------

// A key that types nothing ends a pause too: a lone Shift (which freeglut
// reports) and Caps Lock (which only the X11 listener sees).
class LonePressEndsThePause : public LiveGame, public ::testing::WithParamInterface<const char*> {};

TEST_P(LonePressEndsThePause, TheGameGoesOn) {
    start_at_title();
    start_new_game();
    pause_game();
    const Shot held = shot();
    ASSERT_TRUE(key(GetParam()));
    bool met = false;
    wait_for_picture([&](const Shot& now) { return now.rgb != held.rgb; }, 10s, &met);
    EXPECT_TRUE(met) << GetParam() << " did not end the pause";
}

INSTANTIATE_TEST_SUITE_P(Keys, LonePressEndsThePause, ::testing::Values("Shift_L", "Caps_Lock"),
                         testing_support::NameFromText());

// ---- A lost X server ----------------------------------------------------------------

struct LostCase {
    const char* what;
    bool in_game;
    int signal;  // to the X server
    int runs;    // each with a fresh server
    std::chrono::milliseconds within;
    friend std::ostream& operator<<(std::ostream& o, const LostCase& c) { return o << c.what; }
};

class LostDisplay : public LiveGame, public ::testing::WithParamInterface<LostCase> {};

// Both the window's and the X11 listener's connections break at once. A
// server that shuts down (SIGTERM) first destroys the game's window, and
// the listener sees it go while the server is still there: an end that
// takes that for a closed window gives code 0 in about one run of five
// (below), so that case is made 10 times, each with a fresh server. Now and
// then a busy machine takes over a second to take the game's process down
// (the kernel's part, after the game has called its end); such a run is
// made again, at most twice, while a game that does not stop takes 1.5 s
// every time. A server that shuts down may be slow to drop its clients on a
// busy machine: the program waits for its answer up to 2 s before it takes
// it for gone, so those runs have that much longer.
TEST_P(LostDisplay, EndsTheProgramAtOnceWithCodeOne) {
    const LostCase& c = GetParam();
    const platform::Pixels title = title_reference();
    const auto& pal = platform::palette();
    int lit = 0;
    while (title[lit] == 0) ++lit;
    for (int run = 0; run < c.runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1) + " of " + std::to_string(c.runs));
        std::optional<std::chrono::milliseconds> took;
        for (int attempt = 0; attempt < 3 && !took; ++attempt) {
            if (run > 0 || attempt > 0) start_xvfb();
            fs::remove(dir / "game.log");
            if (c.in_game) {
                start_at_title();
                start_new_game();
            } else {
                // The title's first lit pixel (quicker than whole pictures);
                // the hold keeps those quick connections from resetting the
                // server before the game has its own.
                const DisplayHold hold(display);
                ASSERT_TRUE(hold.held());
                start_game();
                ASSERT_TRUE(wait_for_pixel(lit % platform::screen_width,
                                           lit / platform::screen_width, pal[title[lit]], 30s))
                    << "the title screen never showed\n"
                    << log();
                // Half a second in the menu: an end that takes a shut-down
                // server for a closed window did so in 5 of 26 runs here,
                // in 2 of 64 at the title's first picture.
                std::this_thread::sleep_for(500ms);
            }
            if (HasFatalFailure()) return;
            took = lose_display(c.within, c.signal);
        }
        ASSERT_TRUE(took.has_value()) << c.what << ": still running " << c.within.count()
                                      << " ms after the X server went, three times\n"
                                      << log();
        ASSERT_EQ(*game.exit_code, 1) << c.what << "\n" << log();
        ASSERT_NE(log().find("connection to the X server was lost"), std::string::npos) << log();
        RecordProperty("ms_to_end", static_cast<int>(took->count()));
        game = Process{};
    }
}

INSTANTIATE_TEST_SUITE_P(
    When, LostDisplay,
    ::testing::Values(LostCase{"in the menu", false, SIGKILL, 1, lost_display_end},
                      LostCase{"in the game", true, SIGKILL, 1, lost_display_end},
                      LostCase{"in the menu, the server shut down", false, SIGTERM, 10,
                               lost_display_end + 2s}),
    testing_support::NameFromWhat());

class GameKilledWithTheBoxOpen : public ErrorBox, public ::testing::WithParamInterface<int> {};

TEST_P(GameKilledWithTheBoxOpen, TakesTheBoxAlong) {
    open_box();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(::kill(game.pid, GetParam()), 0);
    const auto code = game.wait_exit(5s);
    ASSERT_TRUE(code.has_value()) << log();
    EXPECT_EQ(*code, 128 + GetParam()) << "ended by the signal itself";
    EXPECT_TRUE(box_gone(5s)) << "the error box outlived the game";
    EXPECT_TRUE(box_window_gone(5s)) << "the error box's window stayed";
}

// SIGHUP, SIGINT and SIGKILL take the same way (the desktop tests run
// the box's start with each of them).
INSTANTIATE_TEST_SUITE_P(Signals, GameKilledWithTheBoxOpen, ::testing::Values(SIGTERM),
                         testing_support::NameFromSignal());

// As above, tried again when the machine was too slow to take the
// processes down.
TEST_F(ErrorBox, LostDisplayWithTheBoxOpenEndsTheProgramWithCodeOne) {
    std::optional<std::chrono::milliseconds> took;
    for (int attempt = 0; attempt < 3 && !took; ++attempt) {
        if (attempt > 0) {
            TearDownBox();
            start_xvfb();
        }
        open_box();
        if (IsSkipped() || HasFatalFailure()) return;
        took = lose_display(lost_display_end);
    }
    ASSERT_TRUE(took.has_value()) << "still running " << lost_display_end.count()
                                  << " ms after the X server went, three times\n"
                                  << log();
    EXPECT_EQ(*game.exit_code, 1) << log();
    EXPECT_TRUE(box_gone(5s));
    RecordProperty("ms_to_end", static_cast<int>(took->count()));
}

// The box shows whatever bytes the program's file name holds, and whatever
// the locale: zenity refuses its whole command line for one byte that its
// locale cannot read.
struct BoxTitleCase {
    const char* what;
    const char* file_name;
    const char* locale;  // LC_ALL for the game, so for its box
    const char* title_end;
    friend std::ostream& operator<<(std::ostream& o, const BoxTitleCase& c) { return o << c.what; }
};

class ErrorBoxTitle : public ErrorBox, public ::testing::WithParamInterface<BoxTitleCase> {};

TEST_P(ErrorBoxTitle, ShowsTheFileNameMadeSafe) {
    const BoxTitleCase& c = GetParam();
    game_env = {std::string("LC_ALL=") + c.locale};
    open_box(c.file_name, c.title_end);
    if (IsSkipped() || HasFatalFailure()) return;
    // "No" can be chosen: the box answers and the game ends.
    // (xdotool's own status is not 0 once the box has gone with the key.)
    run({"xdotool", "search", "--onlyvisible", "--name", "^Unhandled Error #", "windowfocus",
         "--sync", "key", "--delay", "30", "Escape"},
        display, dir / "xdotool.log");
    const auto code = game.wait_exit(10s);
    ASSERT_TRUE(code.has_value()) << "the game went on after \"No\"\n" << log();
    EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Names, ErrorBoxTitle,
                         ::testing::Values(BoxTitleCase{"bytes that are not UTF-8",
                                                        "moor\xFF\xFEkeep", "C.UTF-8",
                                                        " - moor\xEF\xBF\xBD\xEF\xBF\xBDkeep"},
                                           BoxTitleCase{"UTF-8 under the C locale",
                                                        "m\xC3\xB6rkeep", "C", " - m?rkeep"}),
                         testing_support::NameFromWhat());

// ---- The window destroyed by another client ---------------------------------------

struct DestroyCase {
    const char* what;
    bool by_xdotool;  // else XDestroyWindow from a connection of this test
    bool box_open;
    friend std::ostream& operator<<(std::ostream& o, const DestroyCase& c) { return o << c.what; }
};

class WindowDestroyed : public ErrorBox, public ::testing::WithParamInterface<DestroyCase> {};

// As closing the window: exit code 0, and the box goes too. The time runs
// from the window's end, once the client that destroyed it is done with it
// (starting xdotool alone took up to 2 s on a busy machine). A program
// that missed its window's end, or whose end waited on the box, would run
// on for ever; one that ends took 22-152 ms here, with every core busy.
// As in LostDisplay, a run that a busy machine was too slow to take down
// is made again, at most twice.
TEST_P(WindowDestroyed, EndsTheProgramWithCodeZero) {
    const DestroyCase& c = GetParam();
    constexpr std::chrono::milliseconds bound{2000};
    const DisplayHold hold(display);  // no server reset between the runs
    ASSERT_TRUE(hold.held());
    std::optional<std::chrono::milliseconds> took;
    for (int attempt = 0; attempt < 3 && !took; ++attempt) {
        if (attempt > 0) {
            TearDownBox();
            game = Process{};
        }
        if (c.box_open) {
            open_box();
            if (IsSkipped() || HasFatalFailure()) return;
        } else {
            start_at_title();
            if (HasFatalFailure()) return;
        }
        if (c.by_xdotool)
            ASSERT_TRUE(run({"xdotool", "search", "--name", "^Tarrow Moorkeep$", "windowclose"},
                            display, dir / "xdotool.log"));
        else
            ASSERT_TRUE(destroy_window(display, "Tarrow Moorkeep"));
        const auto destroyed = clock_type::now();
        const auto code = game.wait_exit(bound);
        if (code)
            took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() -
                                                                         destroyed);
        else
            game.kill_now();
    }
    ASSERT_TRUE(took.has_value()) << c.what << ": still running " << bound.count()
                                  << " ms after the window went, three times\n"
                                  << log();
    EXPECT_EQ(*game.exit_code, 0) << c.what << "\n" << log();
    if (c.box_open) {
        EXPECT_TRUE(box_gone(2s)) << c.what << ": the error box outlived the game";
        EXPECT_TRUE(box_window_gone(2s)) << c.what << ": the error box's window stayed";
    }
    RecordProperty("ms_to_end", static_cast<int>(took->count()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowDestroyed,
    ::testing::Values(DestroyCase{"XDestroyWindow in the menu", false, false},
                      DestroyCase{"xdotool windowclose in the menu", true, false},
                      DestroyCase{"XDestroyWindow with the box open", false, true},
                      DestroyCase{"xdotool windowclose with the box open", true, true}),
    testing_support::NameFromWhat());

// ---- A window far larger than the screen ------------------------------------------

struct HugeCase {
    const char* what;
    int width, height;  // huge on one side is oversized as well
    friend std::ostream& operator<<(std::ostream& o, const HugeCase& c) { return o << c.what; }
};

class HugeWindow : public LiveGame, public ::testing::WithParamInterface<HugeCase> {};

// With no window manager nothing refuses the size. Here a window manager
// makes the window huge and refuses to give it back for a second, in which
// the game draws nothing (its window is exposed, so pictures fall due).
// Once that manager has gone the game has its size back, and its pictures
// show again.
TEST_P(HugeWindow, IsAskedBackAndThePictureShowsAgain) {
    const HugeCase& c = GetParam();
    start_at_title();
    {
        RefusingWindowManager manager(display);
        ASSERT_TRUE(manager.active());
        ASSERT_TRUE(manager.resize("Tarrow Moorkeep", c.width, c.height));
        const auto held_until = clock_type::now() + 1s;
        while (clock_type::now() < held_until && game.running()) std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(game.running()) << c.what << ": the game ended at the huge size\n" << log();
    }
    FoundWindow w;
    const auto deadline = clock_type::now() + 10s;
    while (game.running() && clock_type::now() < deadline &&
           !((w = find_window(display, "Tarrow Moorkeep")).found && w.width == root_width &&
             w.height == root_height))
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(game.running()) << c.what << "\n" << log();
    EXPECT_EQ(w.width, root_width) << c.what;
    EXPECT_EQ(w.height, root_height) << c.what;
    // A new picture, drawn after the size came back.
    start_new_game();
    EXPECT_TRUE(game.running()) << c.what << "\n" << log();
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeWindow,
                         ::testing::Values(HugeCase{"32767 square", 32767, 32767},
                                           HugeCase{"65535 square", 65535, 65535},
                                           HugeCase{"32767 wide", 32767, 400},
                                           HugeCase{"32767 high", 640, 32767}),
                         testing_support::NameFromWhat());

// ---- Alt+Enter faster than the window switches ----------------------------------

struct BurstCase {
    const char* what;
    int presses;  // from the stretched full screen the game starts in
    enum { window, full_smoothed } ends;
    friend std::ostream& operator<<(std::ostream& o, const BurstCase& c) { return o << c.what; }
};

class AltEnterBurst : public LiveGame, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(AltEnterBurst, EndsWithTheWindowAndThePictureInTheStateReached) {
    const BurstCase& c = GetParam();
    const platform::Pixels title = title_reference();
    start_at_title();
    ASSERT_TRUE(keys(std::vector<std::string>(c.presses, "alt+Return"), 0));
    FoundWindow w;
    bool met = false;
    const Shot s = wait_for_picture(
        [&](const Shot& shot) {
            w = find_window(display, "Tarrow Moorkeep");
            if (!w.found || w.x < -1 || w.y < -1 || w.x + w.width > root_width ||
                w.y + w.height > root_height)
                return false;  // not (yet) where its picture can be sampled
            Shot s = shot;
            s.origin_x = w.x;
            s.origin_y = w.y;
            switch (c.ends) {
                case BurstCase::window:
                    return w.width == 640 && w.height == 400 &&
                           mismatches(s, title, 0, platform::screen_height, 2) == 0;
                case BurstCase::full_smoothed:
                    return w.width == root_width && w.height == root_height && s.blended() > 500;
            }
            return false;
        },
        10s, &met);
    EXPECT_TRUE(met) << c.what << ": window " << w.width << " x " << w.height << " at " << w.x
                     << ", " << w.y << ", " << s.blended() << " blended pixels\nat 4:\n"
                     << art(s, 0, 0, 60, 20) << "at 2:\n"
                     << art(s, 0, 0, 60, 20, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, AltEnterBurst,
    ::testing::Values(BurstCase{"six presses to smoothed", 6, BurstCase::full_smoothed},
                      BurstCase{"nine presses to the window", 9, BurstCase::window}),
    testing_support::NameFromWhat());

// ---- A hung sound server ----------------------------------------------------------

// A sound server that takes the connection and never answers (a socket
// listened on and never read; its open waits some 30 s), beside a machine
// with no sound output at all (ALSA without the card it is sent to).
struct SoundMachine {
    const char* what;
    bool hung_server;
    friend std::ostream& operator<<(std::ostream& o, const SoundMachine& m) { return o << m.what; }
};

class SoundOutputs : public LiveGame, public ::testing::WithParamInterface<SoundMachine> {
protected:
    int server = -1;

    void TearDown() override {
        if (server >= 0) ::close(server);
        LiveGame::TearDown();
    }

    std::vector<std::string> environment() {
        const fs::path conf = dir / "al.conf";
        std::vector<std::string> env = {"ALSOFT_CONF=" + conf.string()};
        if (GetParam().hung_server) {
            const fs::path socket_path = dir / "pulse";
            server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
            if (server < 0 ||
                ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(server, 16) != 0)
                ADD_FAILURE() << "no socket for the sound server";
            std::ofstream(conf) << "[general]\ndrivers=pulse\n";
            env.push_back("PULSE_SERVER=unix:" + socket_path.string());
        } else {
            std::ofstream(conf) << "[general]\ndrivers=alsa\n";
            env.push_back("ALSA_CARD=moorkeep-no-such-card");
        }
        return env;
    }
};

TEST_P(SoundOutputs, TheTitleShowsAtOnceAndAWindowCloseEndsTheProgramPromptly) {
    const SoundMachine& c = GetParam();
    const auto env = environment();
    // The hung server's hold runs from the program's connection to it,
    // which the listening socket shows.
    std::optional<clock_type::time_point> connected;
    std::atomic<bool> titled_yet{false};
    std::thread watch;
    if (server >= 0)
        watch = std::thread([&, fd = server] {
            pollfd p{fd, POLLIN, 0};
            while (!titled_yet.load() && !connected)
                if (::poll(&p, 1, 5) > 0) connected = clock_type::now();
        });
    const auto started = clock_type::now();
    start_at_title(MOORKEEP_BINARY, env);
    const auto titled = clock_type::now();
    titled_yet = true;
    if (watch.joinable()) watch.join();
    if (HasFatalFailure()) return;
    const auto to_title = std::chrono::duration_cast<std::chrono::milliseconds>(titled - started);
    RecordProperty("ms_to_title", static_cast<int>(to_title.count()));
    if (c.hung_server) {
        // A start held by the hung server waits its whole 30 s from the
        // connection, and then the rest of the start. 25 s leaves room for
        // a busy machine (up to 15.2 s from the start to the title seen with
        // several suites at once).
        ASSERT_TRUE(connected.has_value()) << "the program never connected to the sound server";
        const auto held =
            std::chrono::duration_cast<std::chrono::milliseconds>(titled - *connected);
        EXPECT_LT(held, 25s) << c.what << ": the title waited on the sound output";
        RecordProperty("ms_connection_to_title", static_cast<int>(held.count()));
    }

    ASSERT_TRUE(close_window());
    const auto closed = clock_type::now();
    const auto code = game.wait_exit(5s);
    const auto to_end =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - closed);
    ASSERT_TRUE(code.has_value()) << c.what << ": still running 5 s after the window closed\n"
                                  << log();
    EXPECT_EQ(*code, 0) << c.what << "\n" << log();
    RecordProperty("ms_to_end", static_cast<int>(to_end.count()));

    // The libraries' own lines stay off the terminal; the game's one line
    // comes once it knows there is no output.
    const std::string said = log();
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    EXPECT_EQ(said.find("AL lib"), std::string::npos) << said;
    if (!c.hung_server) {
        EXPECT_EQ(said, "Tarrow Moorkeep: no sound output; the game plays silent\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, SoundOutputs,
                         ::testing::Values(SoundMachine{"a sound server that never answers", true},
                                           SoundMachine{"no sound output", false}),
                         testing_support::NameFromWhat());

}  // namespace

// ---- Start-up and the process ---------------------------------------------------------

namespace {

// A display number that no X server has: neither its socket nor its lock
// file is there (Xvfb -displayfd takes the lowest free numbers).
std::string display_without_a_server() {
    for (int n = 5000 + static_cast<int>(::getpid() % 1000);; ++n) {
        const std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
}

// The program without a display, its standard output and error a pipe
// whose reader has gone before it starts: each write there fails.
Process start_with_no_reader() {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    ::close(ends[0]);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_strings.emplace_back(*e);
    std::vector<char*> env;
    for (auto& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = MOORKEEP_BINARY;
    char* args[] = {program.data(), nullptr};
    Process p;
    if (null >= 0)
        p.pid = start_dying_with_test(args[0], args, env.data(), [&] {
            return ::dup2(null, 0) == 0 && ::dup2(ends[1], 1) == 1 && ::dup2(ends[1], 2) == 2;
        });
    if (null >= 0) ::close(null);
    ::close(ends[1]);
    return p;
}

struct NoDisplayCase {
    const char* what;
    bool display_set;    // at a display without a server; else unset
    bool empty = false;  // set, to nothing
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.what; }

class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("moorkeep-e2e-start-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code e;
        fs::remove_all(dir, e);
    }
};

// One line of the game's own, naming the display, and exit code 1, before
// the sound output is opened and before freeglut says anything.
TEST_P(WithoutADisplay, SaysSoInOneLineOfItsOwnAndEndsWithCodeOne) {
    const std::string display = GetParam().display_set ? display_without_a_server() : "";
    std::vector<std::string> env;
    if (GetParam().empty) env.push_back("DISPLAY=");
    Process p = Process::start({MOORKEEP_BINARY}, display, dir / "game.log", -1, env);
    ASSERT_NE(p.pid, 0);
    const auto code = p.wait_exit(10s);
    if (!code) p.kill_now();
    ASSERT_TRUE(code.has_value()) << "still running 10 s later";
    EXPECT_EQ(*code, 1);
    std::ifstream in(dir / "game.log");
    const std::string output(std::istreambuf_iterator<char>(in), {});
    const std::string said = display.empty()
                                 ? "Tarrow Moorkeep: DISPLAY is not set\n"
                                 : "Tarrow Moorkeep: cannot open the display \"" + display + "\"\n";
    EXPECT_EQ(output, said);
}

INSTANTIATE_TEST_SUITE_P(Start, WithoutADisplay,
                         ::testing::Values(NoDisplayCase{"DISPLAY unset", false},
                                           NoDisplayCase{"DISPLAY empty", false, true},
                                           NoDisplayCase{"no server at DISPLAY", true}),
                         testing_support::NameFromWhat());

// A message to a standard error that nobody reads is lost; the program
// still ends as it would.
TEST(NoReaderOfTheMessages, WithoutADisplayTheCodeIsStillOne) {
    Process p = start_with_no_reader();
    ASSERT_NE(p.pid, 0);
    const auto code = p.wait_exit(10s);
    if (!code) p.kill_now();
    ASSERT_TRUE(code.has_value()) << "still running 10 s later";
    EXPECT_EQ(*code, 1) << "128 + the signal that ended it";
}

// A folder chain deeper than PATH_MAX under `top`, made and taken down one
// name at a time (the system refuses its path whole).
struct DeepFolders {
    static constexpr std::size_t levels = 22;  // of 201 bytes each, over 4096
    const std::string name = std::string(200, 'd');
    std::vector<int> fds;  // top, then each folder down

    explicit DeepFolders(const fs::path& top) {
        fds.push_back(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        while (fds.back() >= 0 && fds.size() <= levels) {
            ::mkdirat(fds.back(), name.c_str(), 0755);
            fds.push_back(::openat(fds.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~DeepFolders() {
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i] < 0) continue;
            for (const char* file : {"moorkeep", "trmkp.dat"}) ::unlinkat(fds[i], file, 0);
            ::close(fds[i]);
            if (i > 0 && fds[i - 1] >= 0) ::unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
        }
    }
    bool made() const { return fds.size() == levels + 1 && fds.back() >= 0; }
    int bottom() const { return fds.back(); }
    bool holds(int folder, const char* file) const {
        return ::faccessat(folder, file, F_OK, 0) == 0;
    }
};

// The program in a folder deeper than PATH_MAX, where /proc/self/exe cannot
// be read, started from two folders above it: "2 - Load game" makes its
// empty save file beside the program, not in the folder it started in.
TEST_F(LiveGame, ProgramDeeperThanPathMaxKeepsItsSaveBesideIt) {
    DeepFolders deep(dir);
    ASSERT_TRUE(deep.made()) << std::strerror(errno);
    const int start = deep.fds[deep.levels - 2];
    {
        std::ifstream from(MOORKEEP_BINARY, std::ios::binary);
        const std::string program(std::istreambuf_iterator<char>(from), {});
        const int to = ::openat(deep.bottom(), "moorkeep", O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        ASSERT_GE(to, 0);
        ASSERT_EQ(::write(to, program.data(), program.size()),
                  static_cast<ssize_t>(program.size()));
        ::close(to);
    }

    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out =
        ::open((dir / "game.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(null, 0);
    ASSERT_GE(out, 0);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_strings.emplace_back(*e);
    env_strings.push_back("DISPLAY=" + display);
    std::vector<char*> env;
    for (auto& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    std::string path = deep.name + "/" + deep.name + "/moorkeep";
    char* args[] = {path.data(), nullptr};
    game.pid = start_dying_with_test(args[0], args, env.data(), [&] {
        return ::dup2(null, 0) == 0 && ::dup2(out, 1) == 1 && ::dup2(out, 2) == 2 &&
               ::fchdir(start) == 0;
    });
    ::close(null);
    ::close(out);
    ASSERT_NE(game.pid, 0) << std::strerror(errno);

    bool met = false;
    const platform::Pixels title = title_reference();
    wait_for_picture([&](const Shot& s) { return shows_title(s, title); }, 30s, &met);
    ASSERT_TRUE(met) << "the title screen never showed\n" << log();
    ASSERT_TRUE(key("2"));
    const auto deadline = clock_type::now() + 15s;
    while (!deep.holds(deep.bottom(), "trmkp.dat") && clock_type::now() < deadline &&
           game.running())
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(deep.holds(deep.bottom(), "trmkp.dat")) << "no save file beside the program\n"
                                                        << log();
    EXPECT_FALSE(deep.holds(start, "trmkp.dat")) << "a save file where it started";
    game.kill_now();
}

}  // namespace
