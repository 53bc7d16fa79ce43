// The real program started the way a launcher, a shell's limits or a
// stale display may start it: closed standard descriptors, an ignored
// SIGCHLD, -display, a display that never answers, a small stack, few
// descriptors; and the error box, attached to the game's window and taken
// down in silence when the game ends.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "live_game.h"
#include "support/case_names.h"
#include "x11_window.h"

namespace {

using namespace e2e;

// clang-format off
Launch closing(std::vector<int> fds) { Launch l; l.closed = std::move(fds); return l; }
Launch stack_of(rlim_t kib, rlim_t hard_kib = 0) {
    Launch l; l.stack_kib = kib; l.stack_hard_kib = hard_kib; return l;
}
Launch open_files_at_most(rlim_t n) { Launch l; l.open_files = n; return l; }
Launch open_files_of(rlim_t soft, rlim_t hard, int inherited) {
    Launch l; l.open_files = soft; l.open_files_hard = hard; l.inherited = inherited; return l;
}
Launch address_space_of(rlim_t kib, rlim_t hard_kib = 0) {
    Launch l; l.address_space_kib = kib; l.address_space_hard_kib = hard_kib; return l;
}
Launch data_of(rlim_t kib, rlim_t hard_kib = 0) {
    Launch l; l.data_kib = kib; l.data_hard_kib = hard_kib; return l;
}
Launch with_args(std::vector<std::string> args) { Launch l; l.args = std::move(args); return l; }
Launch sigchld_ignored() { Launch l; l.ignore_sigchld = true; return l; }
Launch unsetting(const std::string& name) { Launch l; l.unset = {name}; return l; }
// -display and the game's X server (filled in by the test); no DISPLAY of it.
Launch display_flag() {
    Launch l; l.args = {"-display", ""}; l.display_in_environment = false; return l;
}
// clang-format on

// A display number from `from` on with neither a server's socket nor its
// lock file.
int free_display_number(int from = 6000 + static_cast<int>(::getpid() % 1000)) {
    for (int n = from;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return n;
}

// A launch whose "" arguments are the game's display, and "?" ones each a
// display of its own with no server.
Launch filled_in(Launch how, const std::string& display) {
    int number = free_display_number();
    for (auto& a : how.args)
        if (a.empty()) {
            a = display;
        } else if (a == "?") {
            a = ":" + std::to_string(number);
            number = free_display_number(number + 1);
        }
    return how;
}

// The figure in "... the game needs N ...", or 0.
long figure_in(const std::string& said) {
    const std::size_t at = said.find("needs ");
    return at == std::string::npos ? 0 : std::atol(said.c_str() + at + 6);
}

// A machine with no sound output (ALSA sent to a card that is not
// there): the game writes its line about it to standard error early on.
std::vector<std::string> silent_machine(const fs::path& dir) {
    const fs::path conf = dir / "al.conf";
    std::ofstream(conf) << "[general]\ndrivers=alsa\n";
    return {"ALSOFT_CONF=" + conf.string(), "ALSA_CARD=moorkeep-no-such-card"};
}

// Lines of the box that must never reach the terminal.
bool holds_box_text(const std::string& said) {
    return said.find("Unhandled Error") != std::string::npos ||
           said.find("in main module") != std::string::npos ||
           said.find("Continue?") != std::string::npos;
}

class Started : public ErrorBox {
protected:
    Process other_xvfb;
    std::string other_display;

    void TearDown() override {
        ErrorBox::TearDown();
        other_xvfb.kill_now();
    }

    // A second X server beside the fixture's.
    void start_other_xvfb() {
        const Process first = xvfb;
        const std::string first_display = display;
        xvfb = Process{};
        start_xvfb();
        other_xvfb = xvfb;
        other_display = display;
        xvfb = first;
        display = first_display;
    }

    // `how` on a machine with no sound output.
    Launch silent(Launch how) {
        const auto env = silent_machine(dir);
        how.set.insert(how.set.end(), env.begin(), env.end());
        return how;
    }

    // "No" on the box: Escape, with the box's window focused.
    void answer_no() {
        run({"xdotool", "search", "--onlyvisible", "--name", "^Unhandled Error #", "windowfocus",
             "--sync", "key", "--delay", "30", "Escape"},
            display, dir / "xdotool.log");
    }
};

// ---- The game plays whatever the launcher leaves ------------------------------------

struct PlayCase {
    const char* what;
    Launch how;
    friend std::ostream& operator<<(std::ostream& o, const PlayCase& c) { return o << c.what; }
};

class PlaysAsLaunched : public Started, public ::testing::WithParamInterface<PlayCase> {};

// The title, a game picture after "1", and a window close ends with 0. A
// closed standard error used to be taken by the display check's
// connection, and the "no sound output" line went into it: the game hung
// before the title. A 64 KiB stack overflowed on a 64 KB temporary. A
// soft limit of 1024 open files was never raised, and the first -display
// was checked while the window went to the last. A soft memory limit below
// the game's need under a hard one above is raised.
TEST_P(PlaysAsLaunched, ShowsTheGameAndEndsWithCodeZero) {
    const PlayCase& c = GetParam();
    launch_game(silent(filled_in(c.how, display)));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_title()) << "the title screen never showed, " << code_and_log();
    start_new_game();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(close_window());
    const auto code = game.wait_exit(10s);
    ASSERT_TRUE(code.has_value()) << c.what << ": still running 10 s after the close\n" << log();
    EXPECT_EQ(*code, 0) << c.what << "\n" << log();
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, PlaysAsLaunched,
    ::testing::Values(
        PlayCase{"standard error closed", closing({2})},
        PlayCase{"standard output and error closed", closing({1, 2})},
        PlayCase{"all three closed", closing({0, 1, 2})},
        PlayCase{"a stack of 64 KiB", stack_of(64)},
        PlayCase{"1000 descriptors under soft 1024, hard 4096", open_files_of(1024, 4096, 1000)},
        PlayCase{"two -display, the last the game's", with_args({"-display", "?", "-display", ""})},
        PlayCase{"ulimit -Sv 102400 under an unlimited hard",
                 address_space_of(102400, RLIM_INFINITY)},
        PlayCase{"ulimit -Sd 10240 under an unlimited hard", data_of(10240, RLIM_INFINITY)}),
    testing_support::NameFromWhat());

// ---- The figure a refusal names -------------------------------------------------------

struct FigureCase {
    const char* what;
    Launch refused;
    Launch (*at)(rlim_t figure);  // a launch with the limit at the figure
    friend std::ostream& operator<<(std::ostream& o, const FigureCase& c) { return o << c.what; }
};

class PlaysAtTheFigure : public Started, public ::testing::WithParamInterface<FigureCase> {};

// A limit set to what the refusal says the game needs plays: the title, a
// new game, and a close ends it with 0. The descriptor line once named a
// figure that was still refused; under the memory limits the game crashed.
TEST_P(PlaysAtTheFigure, ALimitAtTheFigurePlays) {
    const FigureCase& c = GetParam();
    Process refused = launch(MOORKEEP_BINARY, silent(c.refused), display, dir / "refused.log");
    ASSERT_NE(refused.pid, 0);
    const auto refused_code = refused.wait_exit(10s);
    refused.kill_now();
    std::ifstream in(dir / "refused.log");
    const std::string said(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(refused_code, std::optional<int>(1)) << said;
    const long figure = figure_in(said);
    ASSERT_GT(figure, 0) << said;
    RecordProperty("figure", static_cast<int>(figure));

    launch_game(silent(c.at(static_cast<rlim_t>(figure))));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_title()) << "at " << figure << ": the title screen never showed, "
                                  << code_and_log();
    start_new_game();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(close_window());
    const auto code = game.wait_exit(10s);
    ASSERT_TRUE(code.has_value()) << "at " << figure << ": still running 10 s after the close\n"
                                  << log();
    EXPECT_EQ(*code, 0) << "at " << figure << "\n" << log();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PlaysAtTheFigure,
    ::testing::Values(FigureCase{"open files", open_files_at_most(33),
                                 [](rlim_t n) { return open_files_at_most(n); }},
                      FigureCase{"virtual memory", address_space_of(102400),
                                 [](rlim_t kib) { return address_space_of(kib); }},
                      FigureCase{"the data segment", data_of(10240),
                                 [](rlim_t kib) { return data_of(kib); }}),
    testing_support::NameFromWhat());

// ---- The box as launched -----------------------------------------------------------------

struct BoxCase {
    const char* what;
    Launch how;
    bool other_display;  // DISPLAY at a second X server, -display at the game's
    friend std::ostream& operator<<(std::ostream& o, const BoxCase& c) { return o << c.what; }
};

class BoxAsLaunched : public Started, public ::testing::WithParamInterface<BoxCase> {};

// The box shows on the game's display, attached to the game's window (its
// WM_TRANSIENT_FOR), and "No" ends the game with 0 and without a word. An
// ignored SIGCHLD used to lose the answer (waitpid failed), a -display
// other than DISPLAY sent the listener and the box elsewhere, and the box
// took the game's descriptors along.
TEST_P(BoxAsLaunched, ShowsOnTheGamesWindowAndNoEndsTheGame) {
    const BoxCase& c = GetParam();
    Launch how = c.how;
    if (c.other_display) {
        start_other_xvfb();
        if (HasFatalFailure()) return;
        how.set.push_back("DISPLAY=" + other_display);
    }
    if (!how.args.empty()) how.args.back() = display;  // "-display", "<the game's>"
    open_box("moorkeep", " - moorkeep", silent(how));
    if (IsSkipped() || HasFatalFailure()) return;

    const WindowIds game_window = window_ids(display, "Tarrow Moorkeep");
    const WindowIds box_window = window_ids(display, "Unhandled Error #");
    ASSERT_NE(game_window.window, 0u);
    EXPECT_EQ(box_window.transient_for, game_window.window)
        << c.what << ": the box is not attached";
    if (c.other_display) {
        EXPECT_FALSE(find_window(other_display, "Unhandled Error #").found) << c.what;
        EXPECT_FALSE(find_window(other_display, "Tarrow Moorkeep").found) << c.what;
    }

    answer_no();
    const auto code = game.wait_exit(10s);
    ASSERT_TRUE(code.has_value()) << c.what << ": the game went on after \"No\"\n" << log();
    EXPECT_EQ(*code, 0) << c.what << "\n" << log();
    EXPECT_FALSE(holds_box_text(log())) << c.what << "\n" << log();
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, BoxAsLaunched,
    ::testing::Values(BoxCase{"SIGCHLD ignored", sigchld_ignored(), false},
                      BoxCase{"-display other than DISPLAY", display_flag(), true},
                      BoxCase{"-display and DISPLAY unset", display_flag(), false},
                      BoxCase{"PATH unset", unsetting("PATH"), false},
                      BoxCase{"a soft stack limit of 64 KiB", stack_of(64, 8192), false}),
    testing_support::NameFromWhat());

// ---- The game ends while the box is up -----------------------------------------------

enum class Ending { window_closed, ctrl_break, sigterm, x_server_lost };

struct EndCase {
    const char* what;
    Ending ending;
    friend std::ostream& operator<<(std::ostream& o, const EndCase& c) { return o << c.what; }
};

class EndsWithTheBoxUp : public Started, public ::testing::WithParamInterface<EndCase> {};

// The box goes with the game, and none of its text reaches the terminal:
// its text there is for a machine with no box at all.
TEST_P(EndsWithTheBoxUp, PrintsNoneOfTheBoxsText) {
    const EndCase& c = GetParam();
    open_box("moorkeep", " - moorkeep", silent({}));
    if (IsSkipped() || HasFatalFailure()) return;
    switch (c.ending) {
        case Ending::window_closed: ASSERT_TRUE(close_window()); break;
        case Ending::ctrl_break:
            // On the game's window: the box has the focus. (xdotool's own
            // status is not 0 once the window has gone with the key.)
            run({"xdotool", "search", "--name", "^Tarrow Moorkeep$", "windowfocus", "--sync", "key",
                 "ctrl+Pause"},
                display, dir / "xdotool.log");
            break;
        case Ending::sigterm: ASSERT_EQ(::kill(game.pid, SIGTERM), 0); break;
        case Ending::x_server_lost: ASSERT_EQ(::kill(xvfb.pid, SIGKILL), 0); break;
    }
    const auto code = game.wait_exit(10s);
    ASSERT_TRUE(code.has_value()) << c.what << ": still running 10 s later\n" << log();
    EXPECT_TRUE(box_gone(5s)) << c.what << ": the error box outlived the game";
    EXPECT_FALSE(holds_box_text(log())) << c.what << "\n" << log();
}

INSTANTIATE_TEST_SUITE_P(Ends, EndsWithTheBoxUp,
                         ::testing::Values(EndCase{"window closed", Ending::window_closed},
                                           EndCase{"Ctrl+Break", Ending::ctrl_break},
                                           EndCase{"SIGTERM", Ending::sigterm},
                                           EndCase{"X server lost", Ending::x_server_lost}),
                         testing_support::NameFromWhat());

// ---- Refused in a line of its own -------------------------------------------------------

// A socket where an X server's would be, which takes connections and
// never answers (a stale forwarded display, a frozen server).
class SilentDisplay {
public:
    SilentDisplay() {
        const int n = free_display_number();
        name_ = ":" + std::to_string(n);
        path_ = "/tmp/.X11-unix/X" + std::to_string(n);
        std::error_code e;
        fs::create_directories("/tmp/.X11-unix", e);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 16) == 0;
    }
    ~SilentDisplay() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string name_, path_;
};

class Refused : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("moorkeep-e2e-refused-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code e;
        fs::remove_all(dir, e);
    }
    // Runs the program to its end (at most `limit`): its code and what it said.
    std::optional<int> run_to_end(const Launch& how, const std::string& display,
                                  std::chrono::milliseconds limit, std::string* said,
                                  std::chrono::milliseconds* took) {
        const auto started = clock_type::now();
        Process p = launch(MOORKEEP_BINARY, how, display, dir / "game.log");
        if (!p.pid) return std::nullopt;
        const auto code = p.wait_exit(limit);
        *took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - started);
        p.kill_now();
        std::ifstream in(dir / "game.log");
        said->assign(std::istreambuf_iterator<char>(in), {});
        return code;
    }
};

// The display check gives up within 5 s on a display that never answers,
// and names it; XOpenDisplay alone waits forever there.
TEST_F(Refused, ADisplayThatNeverAnswersInFiveSeconds) {
    SilentDisplay silent;
    ASSERT_TRUE(silent.ok()) << std::strerror(errno);
    std::string said;
    std::chrono::milliseconds took{};
    const auto code = run_to_end({}, silent.name(), 15s, &said, &took);
    ASSERT_TRUE(code.has_value()) << "still running 15 s later";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(said, "Tarrow Moorkeep: the display \"" + silent.name() + "\" does not answer\n");
    EXPECT_LT(took, 7500ms) << "5 s, and the start of a process on a busy machine";
    RecordProperty("ms_to_end", static_cast<int>(took.count()));
}

// As above with standard error a full pipe that nobody reads: the line
// cannot be written, and the program does not wait to write it.
TEST_F(Refused, ADisplayThatNeverAnswersWithAFullStandardError) {
    SilentDisplay silent;
    ASSERT_TRUE(silent.ok()) << std::strerror(errno);
    int ends[2] = {-1, -1};
    ASSERT_TRUE(make_full_pipe(ends));
    Launch how;
    how.stderr_fd = ends[1];
    std::string said;
    std::chrono::milliseconds took{};
    const auto code = run_to_end(how, silent.name(), 15s, &said, &took);
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_TRUE(code.has_value()) << "still running 15 s later";
    EXPECT_EQ(*code, 1);
    EXPECT_LT(took, 7500ms) << "5 s, and the start of a process on a busy machine";
}

struct RefusalCase {
    const char* what;
    Launch how;         // "?" arguments: displays with no server
    std::string said;   // the line, up to a figure
    std::string after;  // after the figure ("" with no figure)
    friend std::ostream& operator<<(std::ostream& o, const RefusalCase& c) { return o << c.what; }
};

class RefusedAtTheStart : public Refused, public ::testing::WithParamInterface<RefusalCase> {};

// The line names the limit as the shell does and what the game needs, not
// the folder the descriptors would have found, nor the display; or the
// display glutInit would take. The memory limits used to crash (SIGABRT
// at 325 MiB of virtual memory, SIGSEGV at 40 MiB of data), and two
// -display options once ended with 0 and no line.
TEST_P(RefusedAtTheStart, SaysWhyInALineAndEndsWithCodeOne) {
    const RefusalCase& c = GetParam();
    const Launch how = filled_in(c.how, ":0");
    std::string said;
    std::chrono::milliseconds took{};
    const auto code = run_to_end(how, ":0", 10s, &said, &took);
    ASSERT_TRUE(code.has_value()) << "still running 10 s later";
    EXPECT_EQ(*code, 1) << said;
    std::string want = c.said;
    // The line names the last display, the one glutInit would take.
    if (!c.how.args.empty() && c.how.args.back() == "?") want += how.args.back() + "\"";
    ASSERT_EQ(said.substr(0, want.size()), want);
    const std::string rest = said.substr(want.size());
    const std::size_t digits = rest.find_first_not_of("0123456789");
    EXPECT_EQ(digits == 0, c.after.empty()) << said;
    EXPECT_EQ(rest.substr(digits == std::string::npos ? rest.size() : digits), c.after + "\n");
}

const std::string descriptors =
    "Tarrow Moorkeep: too few file descriptors: the limit of open files (ulimit -n) is ";
const std::string memory = "Tarrow Moorkeep: too little memory: the limit of ";

INSTANTIATE_TEST_SUITE_P(
    Start, RefusedAtTheStart,
    ::testing::Values(
        RefusalCase{"ulimit -n 4", open_files_at_most(4),
                    descriptors + "4, the game needs 35 (32 more than the 3 open at its start)",
                    ""},
        RefusalCase{"ulimit -n 33", open_files_at_most(33),
                    descriptors + "33, the game needs 35 (32 more than the 3 open at its start)",
                    ""},
        RefusalCase{
            "1000 descriptors under 1024", open_files_of(1024, 1024, 1000),
            descriptors + "1024, the game needs 1035 (32 more than the 1003 open at its start)",
            ""},
        RefusalCase{"ulimit -v 332800", address_space_of(332800),
                    memory + "virtual memory (ulimit -v) is 332800 KiB, the game needs ", " KiB"},
        RefusalCase{"ulimit -Sv 332800 under a hard 409600", address_space_of(332800, 409600),
                    memory + "virtual memory (ulimit -v) is 409600 KiB, the game needs ", " KiB"},
        RefusalCase{"ulimit -d 40960", data_of(40960),
                    memory + "the data segment (ulimit -d) is 40960 KiB, the game needs ", " KiB"},
        RefusalCase{"two -display, neither with a server",
                    with_args({"-display", "?", "-display", "?"}),
                    "Tarrow Moorkeep: cannot open the display \"", ""},
        RefusalCase{"-display with no name after it", with_args({"-display"}),
                    "Tarrow Moorkeep: -display is not followed by the name of a display", ""}),
    testing_support::NameFromWhat());

}  // namespace
