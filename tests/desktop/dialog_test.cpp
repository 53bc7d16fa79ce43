// The error box: zenity is started with an argument vector, so whatever the
// message holds reaches the box as plain text; its answer is read from the
// exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dialog.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/full_pipe.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;

// Quotes and a literal # that a shell or a careless argument builder would alter.
const std::string hostile_title = "Unhandled Error #53 it's \"moorkeep\"";
// Command substitution, backticks, variables, markup, entities, escapes and pipes: each would
// change or run something if the text passed through a shell or markup. The touch target is
// checked later as proof that none of it ran.
const std::string hostile_text =
    "Line 12 in main module\n$(touch /tmp/moorkeep-pwned) `id` ${HOME} 'single' \"double\"\n"
    "<b>bold</b> &amp; \\n; rm -rf x | cat > y\nContinue?";

// With the game's window known, the box is attached to it and modal, so that
// a window manager keeps it above the full-screen game; with none, neither.
struct ArgumentsCase {
    const char* what;
    // A window id of 0 means no game window is known.
    unsigned long attach_to;
    const char* attach;  // the --attach argument, nullptr for none
    friend std::ostream& operator<<(std::ostream& o, const ArgumentsCase& c) { return o << c.what; }
};

class QuestionArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(QuestionArguments, CarryTitleAndTextAsSingleUnchangedArguments) {
    const ArgumentsCase& c = GetParam();
    // The expected --attach value is the id in decimal: 0x1400007 = 16777216 + 4194304 + 7 =
    // 20971527.
    const auto argv = question_arguments(hostile_title, hostile_text, c.attach_to);
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], "zenity");
    const auto has = [&](const std::string& flag) {
        return std::find(argv.begin(), argv.end(), flag) != argv.end();
    };
    const std::vector<std::string> want_flags = {"--question", "--no-markup"};
    for (const auto& flag : want_flags) EXPECT_TRUE(has(flag)) << flag;
    // Returns the argument after a flag, or "<missing>" when the flag is absent or last, so a
    // missing value fails the comparison instead of reading past the end.
    auto after = [&](const std::string& flag) {
        auto it = std::find(argv.begin(), argv.end(), flag);
        return (it == argv.end() || it + 1 == argv.end()) ? std::string("<missing>") : *(it + 1);
    };
    EXPECT_EQ(after("--title"), hostile_title);
    EXPECT_EQ(after("--text"), hostile_text);
    EXPECT_EQ(after("--ok-label"), "Yes");
    EXPECT_EQ(after("--cancel-label"), "No");
    // rfind at position 0 matches any argument that starts with --attach, whatever form it takes.
    const auto attach = std::find_if(
        argv.begin(), argv.end(), [](const std::string& a) { return a.rfind("--attach", 0) == 0; });
    if (c.attach)
        EXPECT_TRUE(attach != argv.end() && *attach == c.attach) << c.what;
    else
        EXPECT_TRUE(attach == argv.end()) << c.what << ": " << *attach;
    // --modal is expected exactly when the box is attached.
    EXPECT_EQ(has("--modal"), c.attach != nullptr) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Windows, QuestionArguments,
                         ::testing::Values(ArgumentsCase{"no window", 0, nullptr},
                                           ArgumentsCase{"the game's window", 0x1400007,
                                                         "--attach=20971527"}),
                         testing_support::NameFromWhat());

// ---- Text the box program accepts ----------------------------------------------

struct BoxTextCase {
    const char* what;
    std::string in;
    std::string utf8;   // under a UTF-8 locale
    std::string ascii;  // under any other
    friend std::ostream& operator<<(std::ostream& o, const BoxTextCase& c) { return o << c.what; }
};

class BoxText : public ::testing::TestWithParam<BoxTextCase> {};

TEST_P(BoxText, IsMadeSafeForTheLocale) {
    const BoxTextCase& c = GetParam();
    // Under UTF-8, valid sequences stay and invalid input becomes U+FFFD, whose encoding is the
    // three bytes in fffd; otherwise each character or bad piece becomes one '?'.
    EXPECT_EQ(box_text(c.in, true), c.utf8);
    EXPECT_EQ(box_text(c.in, false), c.ascii);
}

const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Names, BoxText,
    ::testing::Values(
        BoxTextCase{"ASCII stays", "Unhandled Error #53 - moorkeep",
                    "Unhandled Error #53 - moorkeep", "Unhandled Error #53 - moorkeep"},
        BoxTextCase{"two byte letter", "m\xC3\xB6rkeep", "m\xC3\xB6rkeep", "m?rkeep"},
        BoxTextCase{"three and four byte characters", "\xE2\x82\xAC \xF0\x9F\x98\x80",
                    "\xE2\x82\xAC \xF0\x9F\x98\x80", "? ?"},
        BoxTextCase{"lone bytes", "moor\xFF\x80keep", "moor" + fffd + fffd + "keep", "moor??keep"},
        BoxTextCase{"sequence cut short in the middle", "a\xE2\x82z", "a" + fffd + "z", "a?z"},
        BoxTextCase{"sequence cut short at the end", "a\xF0\x9F\x98", "a" + fffd, "a?"},
        BoxTextCase{"overlong slash", "\xC0\xAF\xE0\x80\xAF", fffd + fffd + fffd + fffd + fffd,
                    "?????"},
        BoxTextCase{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd, "???"},
        BoxTextCase{"above the last code point", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd,
                    "????"},
        BoxTextCase{"last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "?"},
        BoxTextCase{"lead bytes F5 to F7 of old four byte forms", "\xF5\x80\x80\x80\xF7\xBF",
                    fffd + fffd + fffd + fffd + fffd + fffd, "??????"},
        BoxTextCase{"lead bytes F8 to FF of old five and six byte forms",
                    "a\xF8\x88\x80\x80\x80\xFC\xFD\xFEz",
                    "a" + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + "z",
                    "a????????z"}),
    testing_support::NameFromWhat());

// The locale as the environment names it, in the order that binds.
struct LocaleCase {
    const char* what;
    const char* lc_all;  // nullptr: unset
    const char* lc_ctype;
    const char* lang;
    bool utf8;
    friend std::ostream& operator<<(std::ostream& o, const LocaleCase& c) { return o << c.what; }
};

class LocaleOfTheBox : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleOfTheBox, IsUtf8OrNot) {
    // The variables bind in the order LC_ALL, LC_CTYPE, LANG, and an unset one falls through to
    // the next.
    const LocaleCase& c = GetParam();
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* old = std::getenv(names[i]);
        had[i] = old != nullptr;
        if (old) saved[i] = old;
        // A null value in the case means the variable is removed, not set to empty.
        if (values[i])
            setenv(names[i], values[i], 1);
        else
            unsetenv(names[i]);
    }
    const bool utf8 = locale_is_utf8();
    // The environment is put back before the check, so a failure here does not leak locale
    // settings into later tests.
    for (int i = 0; i < 3; ++i)
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    EXPECT_EQ(utf8, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LocaleOfTheBox,
    ::testing::Values(LocaleCase{"nothing set", nullptr, nullptr, nullptr, false},
                      LocaleCase{"LANG UTF-8", nullptr, nullptr, "C.UTF-8", true},
                      LocaleCase{"LC_CTYPE over LANG", nullptr, "C", "C.UTF-8", false},
                      LocaleCase{"LC_ALL over the rest", "C", "C.UTF-8", "C.UTF-8", false},
                      LocaleCase{"LC_ALL UTF-8", "C.UTF-8", "C", "C", true},
                      LocaleCase{"a locale that is not there", "xx_YY.UTF-8", nullptr, nullptr,
                                 false}),
    testing_support::NameFromWhat());

// A stand-in for zenity: writes each argument it got, NUL-separated, and
// exits with the status it is told.
class FakeBox : public ::testing::Test {
protected:
    fs::path dir;
    fs::path program;
    fs::path received;

    void SetUp() override {
        // The process id in the folder name keeps concurrent test runs apart.
        dir = fs::temp_directory_path() / ("moorkeep-box-" + std::to_string(getpid()));
        fs::create_directories(dir);
        program = dir / "box";
        received = dir / "args";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The owner gets read, write and execute, so the script can be run directly as a program.
    void write_program(const std::string& body) {
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    // Splits on the NUL that ends each argument, because arguments such as hostile_text may hold
    // newlines; a trailing piece with no NUL is dropped.
    std::vector<std::string> received_arguments() {
        std::ifstream in(received, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::string> out;
        std::string s = ss.str(), cur;
        for (char c : s) {
            if (c == '\0') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return out;
    }
};

TEST_F(FakeBox, MessageArrivesAsPlainTextWithNoShellInBetween) {
    // printf repeats its format once per argument, so every argument is written with its own NUL
    // after it.
    write_program("printf '%s\\0' \"$@\" > '" + received.string() + "'\nexit 0");
    // Removing the marker first means its presence afterwards can only come from this run.
    fs::remove("/tmp/moorkeep-pwned");
    auto argv = question_arguments(hostile_title, hostile_text);
    argv[0] = program.string();
    EXPECT_EQ(run_question(argv), Answer::yes);
    // "$@" excludes the program name, so the expected list is argv without its first element.
    const std::vector<std::string> want(argv.begin() + 1, argv.end());
    EXPECT_EQ(received_arguments(), want);
    EXPECT_FALSE(fs::exists("/tmp/moorkeep-pwned"));
}

// The program ignores SIGPIPE and SIGXFSZ, and a thread may block signals:
// none of that reaches the box, which would else outlive a SIGTERM or die
// quietly on a full disk.
TEST_F(FakeBox, StartsWithDefaultSignalsAndNoneBlocked) {
    // exec makes cat the box process itself, so /proc/self/status shows the dispositions and mask
    // the box was started with.
    write_program("exec cat /proc/self/status > '" + received.string() + "'");
    struct sigaction ignore {
    }, old_pipe{}, old_xfsz{};
    ignore.sa_handler = SIG_IGN;
    // Ignored dispositions and blocked signals both survive exec, so the test puts them in place
    // and checks that the box did not inherit them.
    sigaction(SIGPIPE, &ignore, &old_pipe);
    sigaction(SIGXFSZ, &ignore, &old_xfsz);
    sigset_t term, old_mask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old_mask);
    const Answer answer = run_question({program.string()});
    // Restored before the ASSERT, so a failure cannot leave this process with signals ignored or
    // blocked.
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGXFSZ, &old_xfsz, nullptr);
    ASSERT_EQ(answer, Answer::yes);

    std::ifstream in(received);
    std::string line;
    // All bits set at the start, so a missing status line fails the checks instead of passing
    // them.
    unsigned long long ignored = ~0ull, blocked = ~0ull;
    while (std::getline(in, line)) {
        if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    // SigIgn and SigBlk are hex masks in which signal n is bit n - 1.
    const auto bit = [](int signal_number) { return 1ull << (signal_number - 1); };
    EXPECT_EQ(ignored & bit(SIGPIPE), 0u) << "SIGPIPE ignored in the box";
    EXPECT_EQ(ignored & bit(SIGXFSZ), 0u) << "SIGXFSZ ignored in the box";
    EXPECT_EQ(blocked, 0u) << "signals blocked in the box";
}

struct StatusCase {
    const char* what;
    const char* script;
    Answer answer;
    friend std::ostream& operator<<(std::ostream& o, const StatusCase& c) { return o << c.what; }
};

class BoxAnswer : public FakeBox, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(BoxAnswer, ComesFromTheExitStatus) {
    write_program(GetParam().script);
    EXPECT_EQ(run_question({program.string(), "--question"}), GetParam().answer)
        << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Statuses, BoxAnswer,
                         ::testing::Values(StatusCase{"yes", "exit 0", Answer::yes},
                                           StatusCase{"no", "exit 1", Answer::no},
                                           StatusCase{"another status", "exit 5",
                                                      Answer::unavailable},
                                           StatusCase{"killed", "kill -9 $$", Answer::unavailable}),
                         testing_support::NameFromWhat());

TEST(RunQuestion, MissingProgramIsUnavailable) {
    // Neither a program that cannot be found nor an empty argument vector may be taken as an
    // answer.
    EXPECT_EQ(run_question({"moorkeep-no-such-box-program"}), Answer::unavailable);
    EXPECT_EQ(run_question({}), Answer::unavailable);
}

TEST_F(FakeBox, StopClosesAnOpenBox) {
    // exec leaves sleep as the box process, so closing the box means ending sleep.
    write_program("exec sleep 60");
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    // Closed is expected after about 100 ms, long before the 60 s sleep would end.
    EXPECT_EQ(run_question({program.string()}, &stop), Answer::closed);
    closer.join();
}

// The program's descriptors (its X connections, the sound server's
// memory, a save file) stay out of the box. The stand-in (a shell, which
// keeps its own script at 10 and above) answers "no" when the descriptor
// the test left open without close-on-exec reaches it.
TEST_F(FakeBox, GetsNoDescriptorAboveTwo) {
    // Opened without close-on-exec, so only the box launcher itself can keep it out of the child.
    const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
    ASSERT_GE(leaked, 3);
    // Below 10, because the shell keeps its own script on descriptors 10 and above and a leaked
    // number there could not be told apart.
    ASSERT_LT(leaked, 10);
    write_program("[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && exit 1\nexit 0");
    const Answer answer = run_question({program.string()});
    ::close(leaked);
    EXPECT_EQ(answer, Answer::yes) << "descriptor " << leaked << " reached the box";
}

// Where the box program is looked for: PATH, or where the system keeps
// its programs when PATH is unset or empty (zenity is in /usr/bin).
struct PathCase {
    const char* what;
    const char* path;     // nullptr: unset; "<dir>" in it: the stand-in's folder
    const char* program;  // "<box>": the stand-in
    Answer answer;
    friend std::ostream& operator<<(std::ostream& o, const PathCase& c) { return o << c.what; }
};

class BoxOnPath : public FakeBox, public ::testing::WithParamInterface<PathCase> {};

TEST_P(BoxOnPath, IsFound) {
    const PathCase& c = GetParam();
    write_program("exit 1");
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    std::string path = c.path ? c.path : "";
    if (const auto at = path.find("<dir>"); at != std::string::npos)
        path.replace(at, 5, dir.string());
    if (!c.path)
        unsetenv("PATH");
    else
        setenv("PATH", path.c_str(), 1);
    // The bare name "box" has no slash, so it runs only if the PATH search finds it.
    const std::string name = std::string(c.program) == "<box>" ? "box" : c.program;
    const Answer answer = run_question({name});
    if (old)
        setenv("PATH", saved.c_str(), 1);
    else
        unsetenv("PATH");
    EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BoxOnPath,
    ::testing::Values(PathCase{"PATH unset", nullptr, "true", Answer::yes},
                      PathCase{"PATH empty", "", "true", Answer::yes},
                      PathCase{"the stand in on PATH", "<dir>", "<box>", Answer::no},
                      PathCase{"the stand in in the first of two folders", "<dir>:/nonexistent",
                               "<box>", Answer::no},
                      PathCase{"not on PATH", "/nonexistent", "true", Answer::unavailable}),
    testing_support::NameFromWhat());

// The program killed while its box is open: the box goes with it. This test
// process takes in the orphaned box (a subreaper), so it can see it end.
class KilledWithTheBoxOpen : public FakeBox, public ::testing::WithParamInterface<int> {};

TEST_P(KilledWithTheBoxOpen, ClosesTheBox) {
    const int signal_number = GetParam();
    // Orphaned descendants of this process are handed to it, so the box can be waited for once its
    // parent has died.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const fs::path pid_file = dir / "box.pid";
    // Writing to a .new file and renaming it makes the pid file appear whole, so the loop below
    // never reads a partial number.
    write_program("echo $$ > '" + pid_file.string() + ".new'\nmv '" + pid_file.string() +
                  ".new' '" + pid_file.string() + "'\nexec sleep 60");
    const pid_t parent = getpid();
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        testing_support::die_with(parent);
        run_question({this->program.string()});
        // _exit leaves the child without running the test framework's exit handlers, which belong
        // to the parent.
        _exit(0);
    }
    // One deadline covers both the wait for the box to start and the wait for it to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t box = 0;
    while (!box && std::chrono::steady_clock::now() < deadline) {
        std::ifstream(pid_file) >> box;
        if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(box, 0) << "the box never started";
    ASSERT_EQ(kill(program, signal_number), 0);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);

    pid_t reaped = 0;
    while (reaped != box && std::chrono::steady_clock::now() < deadline) {
        reaped = waitpid(box, &status, WNOHANG);
        if (reaped != box) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A box still running is killed so that it does not outlive the test.
    if (reaped != box) kill(box, SIGKILL);
    EXPECT_EQ(reaped, box) << "the box outlived the program killed by signal " << signal_number;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledWithTheBoxOpen,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGKILL),
                         testing_support::NameFromSignal());

// With no display the error goes to standard error and the game goes on.
TEST(AskContinueBox, WithoutDisplayWritesToStandardErrorAndGoesOn) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    ::testing::internal::CaptureStderr();
    const bool go_on = ask_continue_box("Unhandled Error #53 moorkeep",
                                        "Line 3 in main module\nFile not found\nContinue?");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Only restored when it was set, because the variable is already unset otherwise.
    if (old) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_TRUE(go_on);
    EXPECT_NE(err.find("Unhandled Error #53 moorkeep"), std::string::npos);
    EXPECT_NE(err.find("File not found"), std::string::npos);
}

// The same with standard error a full pipe that nobody reads: the text is
// lost, and the game goes on rather than wait on the pipe. In a child, which
// an alarm ends if it waits.
TEST(AskContinueBox, WithoutDisplayAndAFullStandardErrorGoesOn) {
    const auto status = testing_support::status_of_child([] {
        int ends[2];
        // Exit status 2 marks a failed setup, not an answer from the box.
        if (!testing_support::make_full_pipe(ends)) return 2;
        ::dup2(ends[1], STDERR_FILENO);
        unsetenv("DISPLAY");
        ::alarm(5);
        // Exit 0 means the game goes on, and 1 means it was told to stop.
        return ask_continue_box("Unhandled Error #53 moorkeep", "File not found") ? 0 : 1;
    });
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status))
        << "ended by signal " << WTERMSIG(*status) << " (14: it waited)";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(AskContinueBox, UnreachableDisplayGoesOn) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    // The box cannot reach this display, so whatever it reports must not stop the game.
    setenv("DISPLAY", ":9731", 1);  // no server there: zenity would answer "No"
    ::testing::internal::CaptureStderr();
    const bool go_on = ask_continue_box("Unhandled Error #70 moorkeep", "Permission denied");
    ::testing::internal::GetCapturedStderr();
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_TRUE(go_on);
}

}  // namespace
}  // namespace platform::desktop
