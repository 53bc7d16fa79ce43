// The error box: zenity is started with an argument vector, so whatever the
// message holds reaches the box as plain text; its answer is read from the
// exit status.
#include <gtest/gtest.h>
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
#include <string>
#include <thread>
#include <vector>

#include "dialog.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;

const std::string hostile_title = "Unhandled Error #53 it's \"moorkeep\"";
const std::string hostile_text =
    "Line 12 in main module\n$(touch /tmp/moorkeep-pwned) `id` ${HOME} 'single' \"double\"\n"
    "<b>bold</b> &amp; \\n; rm -rf x | cat > y\nContinue?";

TEST(QuestionArguments, CarryTitleAndTextAsSingleUnchangedArguments) {
    const auto argv = question_arguments(hostile_title, hostile_text);
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], "zenity");
    const std::vector<std::string> want_flags = {"--question", "--no-markup"};
    for (const auto& flag : want_flags)
        EXPECT_NE(std::find(argv.begin(), argv.end(), flag), argv.end()) << flag;
    auto after = [&](const std::string& flag) {
        auto it = std::find(argv.begin(), argv.end(), flag);
        return (it == argv.end() || it + 1 == argv.end()) ? std::string("<missing>") : *(it + 1);
    };
    EXPECT_EQ(after("--title"), hostile_title);
    EXPECT_EQ(after("--text"), hostile_text);
    EXPECT_EQ(after("--ok-label"), "Yes");
    EXPECT_EQ(after("--cancel-label"), "No");
}

// A stand-in for zenity: writes each argument it got, NUL-separated, and
// exits with the status it is told.
class FakeBox : public ::testing::Test {
protected:
    fs::path dir;
    fs::path program;
    fs::path received;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("moorkeep-box-" + std::to_string(getpid()));
        fs::create_directories(dir);
        program = dir / "box";
        received = dir / "args";
    }
    void TearDown() override { fs::remove_all(dir); }

    void write_program(const std::string& body) {
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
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
    write_program("printf '%s\\0' \"$@\" > '" + received.string() + "'\nexit 0");
    fs::remove("/tmp/moorkeep-pwned");
    auto argv = question_arguments(hostile_title, hostile_text);
    argv[0] = program.string();
    EXPECT_EQ(run_question(argv), Answer::yes);
    const std::vector<std::string> want(argv.begin() + 1, argv.end());
    EXPECT_EQ(received_arguments(), want);
    EXPECT_FALSE(fs::exists("/tmp/moorkeep-pwned"));
}

struct StatusCase {
    const char* script;
    Answer answer;
};

class BoxAnswer : public FakeBox, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(BoxAnswer, ComesFromTheExitStatus) {
    write_program(GetParam().script);
    EXPECT_EQ(run_question({program.string(), "--question"}), GetParam().answer)
        << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Statuses, BoxAnswer,
                         ::testing::Values(StatusCase{"exit 0", Answer::yes},
                                           StatusCase{"exit 1", Answer::no},
                                           StatusCase{"exit 5", Answer::unavailable},
                                           StatusCase{"kill -9 $$", Answer::unavailable}),
                         testing_support::NameFrom(&StatusCase::script));

TEST(RunQuestion, MissingProgramIsUnavailable) {
    EXPECT_EQ(run_question({"moorkeep-no-such-box-program"}), Answer::unavailable);
    EXPECT_EQ(run_question({}), Answer::unavailable);
}

TEST_F(FakeBox, StopClosesAnOpenBox) {
    write_program("exec sleep 60");
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    EXPECT_EQ(run_question({program.string()}, &stop), Answer::unavailable);
    closer.join();
}

// The program killed while its box is open: the box goes with it. This test
// process takes in the orphaned box (a subreaper), so it can see it end.
class KilledWithTheBoxOpen : public FakeBox, public ::testing::WithParamInterface<int> {};

TEST_P(KilledWithTheBoxOpen, ClosesTheBox) {
    const int signal_number = GetParam();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const fs::path pid_file = dir / "box.pid";
    write_program("echo $$ > '" + pid_file.string() + ".new'\nmv '" + pid_file.string() + ".new' '" +
                  pid_file.string() + "'\nexec sleep 60");
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        run_question({this->program.string()});
        _exit(0);
    }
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
    if (reaped != box) kill(box, SIGKILL);
    EXPECT_EQ(reaped, box) << "the box outlived the program killed by signal " << signal_number;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledWithTheBoxOpen, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGKILL),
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
    if (old) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_TRUE(go_on);
    EXPECT_NE(err.find("Unhandled Error #53 moorkeep"), std::string::npos);
    EXPECT_NE(err.find("File not found"), std::string::npos);
}

TEST(AskContinueBox, UnreachableDisplayGoesOn) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    setenv("DISPLAY", ":9731", 1);  // no server there: zenity would answer "No"
    ::testing::internal::CaptureStderr();
    const bool go_on = ask_continue_box("Unhandled Error #70 moorkeep", "Permission denied");
    ::testing::internal::GetCapturedStderr();
    if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
    EXPECT_TRUE(go_on);
}

}  // namespace
}  // namespace platform::desktop
