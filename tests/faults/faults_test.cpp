// Faults while the game runs: a save that the system refuses (a read-only
// file, folder or disk, a full disk, a failing flush, a FIFO for the save
// file), another copy of the game saving meanwhile, a load of a FIFO, and
// the window closed in the middle of a save, of a typed line and of a
// frame. Whatever happens, the program ends with exit code 0, never waits,
// and keeps what was saved.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "file_faults.h"
#include "game/harness.h"
#include "support/case_names.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
const char* const save_name = "trmkp.dat";

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

float field(const Bytes& b, int position) {
    float v = 0;
    if (b.size() >= static_cast<std::size_t>(position + 3)) std::memcpy(&v, &b[position - 1], 4);
    return v;
}

// A save of save house 2 with five crosses, followed by bytes of another
// program that a save must keep.
Bytes old_save() {
    Bytes b(180, 0);
    auto put = [&](int position, float v) { std::memcpy(&b[position - 1], &v, 4); };
    for (int k = 1; k <= 8; ++k) {
        put(4 * k, 1);
        put(36 + 8 * (k - 1), static_cast<float>(20 + k));
        put(40 + 8 * (k - 1), static_cast<float>(30 + k));
    }
    put(124, 5);    // crosses
    put(148, 200);  // health
    put(156, 2);
    for (std::size_t i = 159; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    b[0] = 0xAB;
    return b;
}

// What a save of the planted game below leaves in place of old_save().
bool is_new_save(const Bytes& b) {
    const Bytes old = old_save();
    if (b.size() != old.size() || field(b, 124) != 9 || field(b, 156) != 1) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const bool in_field = (i >= 3 && i < 151) || (i >= 155 && i < 159);
        if (!in_field && b[i] != old[i]) return false;
    }
    return true;
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// ---- Real faults, where the system lets a test make them ----------------------

// The immutable attribute (chattr +i): even root may not write the file,
// nor add, remove or rename anything in the folder.
bool set_immutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Mounts made by this process stay its own and vanish with it.
bool private_mounts() {
    static const bool ok = ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

bool mount_tmpfs(const fs::path& at, const char* options, unsigned long flags = 0) {
    return private_mounts() && ::mount("moorkeep", at.c_str(), "tmpfs", flags, options) == 0;
}

// ---- The running game ---------------------------------------------------------------

// The headless backend, with the window closed at a chosen moment: at the
// n-th stop check from the moment it is armed, or at the n-th wait.
class ClosingBackend : public platform::HeadlessBackend {
public:
    long checks = 0, close_at_check = 0;
    int waits = 0, close_at_wait = 0;

    void close_after_checks(long n) { close_at_check = checks + n; }

    bool stop_requested() override {
        ++checks;
        if (close_at_check > 0 && checks >= close_at_check) stop = true;
        return stop;
    }
    void sleep_ms(int ms) override {
        HeadlessBackend::sleep_ms(ms);
        ++waits;
        if (close_at_wait > 0 && waits >= close_at_wait) stop = true;
        if (waits > 100000) stop = true;  // a wait nobody ends fails the case
    }
};

// Each case in a folder of its own, made the current folder.
class FaultTest : public ::testing::Test {
protected:
    fs::path home_, folder_;
    std::vector<fs::path> immutable_;
    bool mounted_ = false;
    ClosingBackend backend;
    std::function<void(int)> at_frame;  // at the head of each frame
    std::function<void()> after_start;  // once the program's start has cleared staged faults

    void SetUp() override {
        home_ = fs::current_path();
        char name[] = "/tmp/moorkeep-faults-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        fs::current_path(folder_);
    }
    void TearDown() override {
        for (const auto& p : immutable_) set_immutable(p, false);
        fs::current_path(home_);
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    bool make_immutable(const fs::path& p) {
        if (!set_immutable(p, true)) return false;
        immutable_.push_back(p);
        return true;
    }

    // A tmpfs of its own over the case's folder.
    bool mount_here(const char* options, unsigned long flags = 0) {
        fs::current_path(home_);
        mounted_ = mount_tmpfs(folder_, options, flags);
        fs::current_path(folder_);  // onto the mount
        return mounted_;
    }
    bool remount_read_only() {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // The program from the menu's key, with at_frame run at every frame head.
    int run(const char* menu_key = "1") {
        game::reset_state();
        platform::start(backend);
        if (after_start) after_start();
        backend.on_display = [this](int frame) {
            if (at_frame) at_frame(frame);
        };
        testing_support::push_key(menu_key);
        return platform::run_program([] { game::run_game(); });
    }

    // run() on a thread of its own, with a deadline: a game stuck in the
    // open of a FIFO in the folder is freed by opening the FIFO's other end,
    // so that the case fails instead of hanging the suite.
    int run_in_time(const char* menu_key = "1") {
        auto done = std::async(std::launch::async, [this, menu_key] { return run(menu_key); });
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return done.get();
        ADD_FAILURE() << "the game waits";
        std::vector<int> other_ends;
        for (const auto& e : fs::directory_iterator("."))
            if (e.is_fifo())
                other_ends.push_back(::open(e.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        const int exit_code = done.get();
        for (int fd : other_ends)
            if (fd >= 0) ::close(fd);
        return exit_code;
    }

    // At frame 2: inside save house 1, on its plant, with nine crosses; the
    // frame saves. At frame `stop_at` the window closes.
    void plant_then_close_at(int stop_at) {
        at_frame = [this, stop_at](int frame) {
            if (frame == 2) {
                game::hero.inside = 1;
                game::room.x = 50;
                game::room.y = 25;
                game::hero.x = 154;
                game::hero.y = 112;
                game::screen.background = 14;
                game::inventory.crosses = 9;
            }
            if (frame >= stop_at) backend.stop = true;
        };
    }

    std::vector<std::string> error_titles() const {
        std::vector<std::string> t;
        for (const auto& e : backend.error_boxes) t.push_back(e.title);
        return t;
    }
};

// ---- A save the system refuses ------------------------------------------------------

struct RefusedSave {
    const char* name;
    bool old_file;                           // a save is there before (a mount makes its own)
    std::function<bool(FaultTest&)> refuse;  // false: this system cannot make the fault
    int error;                               // the one error box's number, 0 for none
    bool answer = true;                      // the answer to that box
};
std::ostream& operator<<(std::ostream& out, const RefusedSave& c) { return out << c.name; }

class SaveRefused : public FaultTest, public ::testing::WithParamInterface<RefusedSave> {
public:
    // Faults the file layer stages; set in the saving frame, after the
    // program's start has cleared them.
    std::function<void()> at_save_frame;

    bool immutable_file() { return make_immutable(save_name); }
    bool immutable_folder() { return make_immutable(folder_); }
    bool read_only_disk() {
        if (!mount_here("size=64k")) return false;
        write_file(save_name, old_save());
        return remount_read_only();
    }
    bool full_disk() {
        if (!mount_here("size=16k,nr_inodes=64")) return false;
        write_file(save_name, old_save());
        // Fill what is left, so that no new copy fits.
        std::ofstream filler("filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {}
        return true;
    }
};

TEST_P(SaveRefused, IsReportedOnceKeepsTheOldSaveAndThePlayGoesOn) {
    const RefusedSave c = GetParam();
    if (c.old_file) write_file(save_name, old_save());
    if (!c.refuse(*this))
        GTEST_SKIP() << "this system cannot make the fault: " << std::strerror(errno);
    const fs::file_type found = fs::symlink_status(save_name).type();
    const std::set<std::string> before = entries(".");
    backend.error_answer = c.answer;
    plant_then_close_at(5);
    const auto plant = at_frame;
    at_frame = [&](int frame) {
        plant(frame);
        if (frame == 2 && at_save_frame) at_save_frame();
    };
    const int exit_code = run_in_time();

    EXPECT_EQ(exit_code, 0);
    if (c.error == 0) {
        EXPECT_TRUE(backend.error_boxes.empty()) << error_titles().front();
        EXPECT_EQ(game::save.savedThisVisit, 1);
        EXPECT_TRUE(is_new_save(read_file(save_name)));
    } else {
        ASSERT_EQ(backend.error_boxes.size(), 1u) << "one box for the whole save";
        EXPECT_NE(backend.error_boxes[0].title.find("#" + std::to_string(c.error) + " "),
                  std::string::npos)
            << backend.error_boxes[0].title;
        EXPECT_EQ(game::save.savedThisVisit, 0) << "a failed save is not shown as saved";
        if (found == fs::file_type::regular)
            EXPECT_EQ(read_file(save_name), old_save()) << "the old save is kept whole";
        else
            EXPECT_EQ(fs::symlink_status(save_name).type(), found);
    }
    // Yes goes on to the frame where the window closes; no ends at once.
    EXPECT_EQ(backend.frames_displayed, c.answer ? 5 : 2);
    EXPECT_EQ(entries("."), before) << "nothing left behind in the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveRefused,
    ::testing::Values(
        RefusedSave{"ReadOnlyFile", true,
                    [](FaultTest& t) { return static_cast<SaveRefused&>(t).immutable_file(); }, 75},
        RefusedSave{"ReadOnlyFileAnsweredNo", true,
                    [](FaultTest& t) { return static_cast<SaveRefused&>(t).immutable_file(); }, 75,
                    false},
        // No new file can be made there; an existing one is written in place.
        RefusedSave{"ReadOnlyFolderWithoutASave", false,
                    [](FaultTest& t) { return static_cast<SaveRefused&>(t).immutable_folder(); },
                    70},
        RefusedSave{"ReadOnlyFolderWithASave", true,
                    [](FaultTest& t) { return static_cast<SaveRefused&>(t).immutable_folder(); },
                    0},
        RefusedSave{"ReadOnlyDisk", false,
                    [](FaultTest& t) { return static_cast<SaveRefused&>(t).read_only_disk(); }, 75},
        RefusedSave{"FullDisk", false,
                    [](FaultTest& t) { return static_cast<SaveRefused&>(t).full_disk(); }, 75},
        // A disk that fails to flush cannot be made on purpose: the file
        // layer stages it.
        RefusedSave{"FlushFails", true,
                    [](FaultTest& t) {
                        static_cast<SaveRefused&>(t).at_save_frame = [] {
                            platform::inject_file_fault(platform::FileCall::sync, EIO);
                        };
                        return true;
                    },
                    75},
        // Another copy of the game renames its own save over the file
        // after this one opened it: the save goes to the file under the name.
        RefusedSave{"AnotherCopySavedMeanwhile", true,
                    [](FaultTest& t) {
                        static_cast<SaveRefused&>(t).at_save_frame = [] {
                            platform::at_file_call(platform::FileCall::look_up, 1, [] {
                                Bytes theirs = old_save();
                                theirs[123] ^= 0x40;  // their crosses
                                write_file(".theirs", theirs);
                                ::rename(".theirs", save_name);
                            });
                        };
                        return true;
                    },
                    0},
        // A FIFO is no save file: refused at once, never a wait for a writer.
        RefusedSave{"Fifo", false, [](FaultTest&) { return ::mkfifo(save_name, 0666) == 0; }, 70},
        RefusedSave{"FifoThePlayerMayOnlyRead", false,
                    [](FaultTest& t) {
                        static_cast<SaveRefused&>(t).at_save_frame = [] {
                            platform::inject_file_fault(platform::FileCall::open_read_write,
                                                        EACCES);
                        };
                        return ::mkfifo(save_name, 0444) == 0;
                    },
                    70}),
    testing_support::NameFrom(&RefusedSave::name));

// ---- A load the system refuses ------------------------------------------------------

// "2 - Load game" with a FIFO for the save file: refused at once with one
// error box, and the game starts new.
struct RefusedLoad {
    const char* name;
    std::vector<platform::FileCall> refused;  // open attempts the system refuses
};
std::ostream& operator<<(std::ostream& out, const RefusedLoad& c) { return out << c.name; }

class LoadRefused : public FaultTest, public ::testing::WithParamInterface<RefusedLoad> {};

TEST_P(LoadRefused, IsReportedOnceAndTheGameStartsNew) {
    ASSERT_EQ(::mkfifo(save_name, 0666), 0);
    after_start = [] {
        for (platform::FileCall call : GetParam().refused)
            platform::inject_file_fault(call, EACCES);
    };
    at_frame = [this](int frame) {
        if (frame >= 2) backend.stop = true;
    };
    EXPECT_EQ(run_in_time("2"), 0);
    ASSERT_EQ(backend.error_boxes.size(), 1u);
    EXPECT_NE(backend.error_boxes[0].title.find("#70 "), std::string::npos)
        << backend.error_boxes[0].title;
    EXPECT_EQ(game::hero.facing, 2) << "a new game";
    EXPECT_EQ(game::hero.inside, 0);
    EXPECT_EQ(game::save.point, 0);
    EXPECT_EQ(backend.frames_displayed, 2);
    EXPECT_TRUE(fs::is_fifo(save_name));
    EXPECT_EQ(entries("."), std::set<std::string>{save_name});
}

INSTANTIATE_TEST_SUITE_P(Faults, LoadRefused,
                         ::testing::Values(RefusedLoad{"Fifo", {}},
                                           RefusedLoad{"FifoThePlayerMayOnlyRead",
                                                       {platform::FileCall::open_read_write}},
                                           RefusedLoad{"FifoThePlayerMayOnlyWrite",
                                                       {platform::FileCall::open_read_write,
                                                        platform::FileCall::open_read_only}}),
                         testing_support::NameFrom(&RefusedLoad::name));

// ---- The window closed ---------------------------------------------------------------

// At every stop check of the saving frame, from its head to its key loop:
// the old save or the new one, whole, never a mixture and no leftovers.
TEST_F(FaultTest, WindowClosedAtAnyStepOfASaveKeepsOneWholeSave) {
    bool saw_old = false, saw_new = false;
    for (long k = 1; k <= 48; ++k) {
        SCOPED_TRACE("closed at stop check " + std::to_string(k));
        write_file(save_name, old_save());
        backend = ClosingBackend{};
        at_frame = [this, k](int frame) {
            if (frame != 2) return;
            game::hero.inside = 1;
            game::room.x = 50;
            game::room.y = 25;
            game::hero.x = 154;
            game::hero.y = 112;
            game::inventory.crosses = 9;
            backend.close_after_checks(k);
        };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(backend.frames_displayed, 2);
        EXPECT_TRUE(backend.error_boxes.empty());
        const Bytes file = read_file(save_name);
        const bool old = file == old_save(), fresh = is_new_save(file);
        EXPECT_TRUE(old || fresh) << "a torn save file";
        saw_old = saw_old || old;
        saw_new = saw_new || fresh;
        EXPECT_EQ(entries("."), std::set<std::string>{save_name});
    }
    EXPECT_TRUE(saw_old && saw_new) << "the closes did not fall on both sides of the save";
}

// A save made, then the window closed while a line is typed.
struct TypedLine {
    const char* name;
    std::function<void()> at_frame_3;  // leads to the wait
    int row;                           // a text row of the screen while it waits
    const char* text;
};
std::ostream& operator<<(std::ostream& out, const TypedLine& c) { return out << c.name; }

class LineClosed : public FaultTest, public ::testing::WithParamInterface<TypedLine> {};

TEST_P(LineClosed, EndsAtOnceWithExitCodeZeroAndKeepsTheSave) {
    write_file(save_name, old_save());
    plant_then_close_at(100);
    const auto plant = at_frame;
    at_frame = [&](int frame) {
        plant(frame);
        if (frame == 3) GetParam().at_frame_3();
    };
    backend.close_at_wait = 3;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(backend.frames_displayed, 3) << "no frame after the close";
    EXPECT_EQ(backend.waits, 3);
    EXPECT_EQ(testing_support::text_row(GetParam().row, 15), GetParam().text);
    EXPECT_TRUE(is_new_save(read_file(save_name)));
}

INSTANTIATE_TEST_SUITE_P(Faults, LineClosed,
                         ::testing::Values(TypedLine{"OnTheMap",
                                                     [] {
                                                         for (const char* k : {"f", "a", "b"})
                                                             testing_support::push_key(k);
                                                     },
                                                     12, "? ab"},
                                           TypedLine{"OnTheDeathScreen",
                                                     [] {
                                                         // Out of the house, with an enemy on the hero's pixel.
                                                         game::hero.inside = 0;
                                                         game::hero.x = 100;
                                                         game::hero.y = 100;
                                                         game::hero.health = 1;
                                                         game::enemy[1] = {};
                                                         game::enemy[1].alive = 1;
                                                         game::enemy[1].active = 1;
                                                         game::enemy[1].damage = 5;
                                                         game::enemy[1].hp = 2;
                                                         game::enemy[1].x = 100;
                                                         game::enemy[1].y = 100;
                                                     },
                                                     1, "YOU DIED! GAME OVER :("}),
                         testing_support::NameFrom(&TypedLine::name));

// The window closed in the frame loop: in a frame's pacing, at its key
// loop's first, middle and last poll.
class FrameClosed : public FaultTest, public ::testing::WithParamInterface<long> {};

TEST_P(FrameClosed, EndsAtOnceWithExitCodeZeroAndKeepsTheSave) {
    write_file(save_name, old_save());
    plant_then_close_at(100);
    const auto plant = at_frame;
    at_frame = [&](int frame) {
        plant(frame);
        if (frame == 3) backend.close_after_checks(GetParam());
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(backend.frames_displayed, 3);
    EXPECT_EQ(game::input.pollCount, GetParam() > 1 ? GetParam() - 2 : 0)
        << "the polls made before the close";
    EXPECT_TRUE(is_new_save(read_file(save_name)));
}

// Stop check 1 is the frame's pacing; 2 to 8001 are its polls.
INSTANTIATE_TEST_SUITE_P(Faults, FrameClosed, ::testing::Values(1L, 2L, 4001L, 8001L),
                         testing_support::NumberedAs{"StopCheck"});

TEST_F(FaultTest, WindowClosedInTheMenuEndsWithExitCodeZero) {
    write_file(save_name, old_save());
    backend.close_at_wait = 3;
    game::reset_state();
    platform::start(backend);
    EXPECT_EQ(platform::run_program([] { game::run_game(); }), 0);
    EXPECT_EQ(backend.frames_displayed, 0);
    EXPECT_EQ(read_file(save_name), old_save());
}

}  // namespace
