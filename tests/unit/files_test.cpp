// Binary files: creation, reads past the end, growth, kept bytes, the
// read-only and write-only fallbacks, the error numbers, files that are no
// regular files, long and sparse files, the copy that replaces the file at
// close, another copy of the game saving meanwhile, the flushes, and the
// file-size limit. Each case runs in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "file_faults.h"
#include "headless.h"
#include "platform.h"
#include "process_signals.h"
#include "runtime.h"
#include "support/child.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::FileCall;

constexpr const char* save_name = "trmkp.dat";

class FilesTest : public ::testing::Test {
protected:
    platform::HeadlessBackend backend;
    fs::path folder;
    fs::path old_cwd;

    void SetUp() override {
        platform::start(backend);
        old_cwd = fs::current_path();
        char pattern[] = "/tmp/moorkeep-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::current_path(folder);
    }
    void TearDown() override {
        platform::abandon_files();
        platform::clear_file_faults();
        fs::current_path(old_cwd);
        fs::remove_all(folder);
    }

    static void write_file(const std::string& name, const Bytes& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes pattern(std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return b;
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
        return names;
    }
    // Error numbers shown so far, in order.
    std::vector<int> errors() const {
        std::vector<int> numbers;
        for (const auto& box : backend.error_boxes)
            numbers.push_back(std::atoi(box.title.c_str() + box.title.find('#') + 1));
        return numbers;
    }
    static bool write_at(double position, Bytes bytes, int number = 1) {
        return platform::file_write_at(number, position,
                                       platform::make_byte_region(bytes.data(), bytes.size()));
    }
    static bool read_at(double position, Bytes& into, int number = 1) {
        return platform::file_read_at(number, position,
                                      platform::make_byte_region(into.data(), into.size()));
    }
    static ino_t inode(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::lstat(name.c_str(), &st), 0);
        return st.st_ino;
    }
    static struct stat status(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0);
        return st;
    }
    // size bytes at offset of the file, 0 past its end.
    static Bytes read_range(const std::string& name, std::uint64_t offset, std::size_t size) {
        Bytes b(size, 0);
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_GE(::pread(fd, b.data(), size, static_cast<off_t>(offset)), 0);
        ::close(fd);
        return b;
    }
    // Writes bytes at offset and makes the file length bytes long.
    static void shape_file(const std::string& name, std::uint64_t length,
                           std::initializer_list<std::pair<std::uint64_t, Bytes>> extents) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        for (const auto& [offset, bytes] : extents)
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                      static_cast<ssize_t>(bytes.size()));
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
        ::close(fd);
    }
    // The 38 fields of a save, as the game writes them: 4..148, then 156.
    static void write_save_fields(std::uint8_t value) {
        for (int position = 4; position <= 148; position += 4)
            write_at(position, Bytes(4, static_cast<std::uint8_t>(value + position)));
        write_at(156, Bytes(4, value));
    }
    // Bytes b with the 38 fields of write_save_fields(value) over them.
    static Bytes with_save_fields(Bytes b, std::uint8_t value) {
        if (b.size() < 159) b.resize(159, 0);
        for (int position = 4; position <= 148; position += 4)
            std::fill_n(b.begin() + position - 1, 4, static_cast<std::uint8_t>(value + position));
        std::fill_n(b.begin() + 155, 4, value);
        return b;
    }

    // Where each call the file layer asked about, or each flush it made,
    // went, in order: the file's or folder's inode, 0 for none.
    struct Call {
        FileCall call;
        ino_t on;
        bool made;
        bool operator==(const Call&) const = default;
    };
    static std::vector<Call> calls_seen() {
        std::vector<Call> out;
        for (const auto& c : platform::file_calls_seen()) out.push_back({c.call, c.inode, c.made});
        return out;
    }
    // The place of the last call of this kind on this inode, or -1; made:
    // the flush itself, not the question about it.
    static long last_call(const std::vector<Call>& calls, FileCall call, ino_t on,
                          bool made = false) {
        for (long i = static_cast<long>(calls.size()) - 1; i >= 0; --i)
            if (calls[static_cast<std::size_t>(i)] == Call{call, on, made}) return i;
        return -1;
    }

    // Runs call on a thread of its own; false when it has not returned within
    // two seconds. A call stuck in the open of the FIFO `fifo` is then freed
    // by opening the FIFO's other end, so that the case fails, not hangs.
    static bool returns_in_time(const std::function<void()>& call, const char* fifo) {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
        const int other_end = ::open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        done.wait();
        if (other_end >= 0) ::close(other_end);
        return false;
    }
};

// ---- The main paths ----------------------------------------------------------------

TEST_F(FilesTest, MissingFileIsCreatedEmptyAndReadsZeros) {
    ASSERT_TRUE(platform::open_file(save_name, 1));
    EXPECT_TRUE(fs::exists(save_name));
    Bytes field = {9, 9, 9, 9};
    EXPECT_TRUE(read_at(156, field));
    EXPECT_EQ(field, Bytes(4, 0));
    EXPECT_TRUE(platform::close_file(1));
    EXPECT_EQ(fs::file_size(save_name), 0u);
    EXPECT_TRUE(backend.error_boxes.empty());
    EXPECT_EQ(entries(), std::set<std::string>{save_name});
}

TEST_F(FilesTest, ShortFileReadsZerosPastItsEnd) {
    write_file(save_name, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(platform::open_file(save_name, 1));
    struct Case {
        double position;
        Bytes want;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}},
        {5, {5, 6, 0, 0}},  // cut by the end
        {7, {0, 0, 0, 0}},
        {148, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes got(4, 0xee);
        EXPECT_TRUE(read_at(c.position, got));
        EXPECT_EQ(got, c.want) << c.position;
    }
    platform::close_file(1);
    EXPECT_EQ(read_file(save_name), Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(backend.error_boxes.empty());
}

TEST_F(FilesTest, WritesLandAtTheirOffsetsKeepOtherBytesAndNeverShorten) {
    // Each case: the file before, the writes (position, bytes), in order.
    struct Write {
        double position;
        Bytes bytes;
    };
    struct Case {
        const char* name;
        Bytes before;
        std::vector<Write> writes;
    };
    // clang-format off
    const Case cases[] = {
        {"past the end of an empty file", {}, {{10, {0xaa, 0xbb}}}},
        {"one field in a long file", pattern(200), {{4, {1, 0, 0x80, 0x3f}}}},
        {"fields of a save, out of order",
         pattern(40),
         {{36, {1, 2, 3, 4}}, {4, {5, 6, 7, 8}}, {156, {0, 0, 0, 0x40}}, {8, {9, 9, 9, 9}}}},
        {"overlapping and touching writes",
         pattern(30),
         {{5, {1, 1, 1, 1}}, {7, {2, 2, 2, 2}}, {3, {3, 3}}, {11, {4}}, {1, {5, 5, 5, 5, 5, 5, 5}},
          {20, {6}}, {18, {7, 7, 7, 7, 7}}}},
        {"the same field twice", pattern(8), {{2, {1, 1}}, {2, {2, 2}}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        write_file(save_name, c.before);
        Bytes model = c.before;
        ASSERT_TRUE(platform::open_file(save_name, 1)) << c.name;
        for (const auto& w : c.writes) {
            EXPECT_TRUE(write_at(w.position, w.bytes)) << c.name;
            const std::size_t at = static_cast<std::size_t>(w.position) - 1;
            if (model.size() < at + w.bytes.size()) model.resize(at + w.bytes.size(), 0);
            std::copy(w.bytes.begin(), w.bytes.end(), model.begin() + static_cast<long>(at));
        }
        // Read back before the close, across the whole file and past it.
        Bytes seen(model.size() + 5, 0xee);
        EXPECT_TRUE(read_at(1, seen)) << c.name;
        Bytes want = model;
        want.resize(model.size() + 5, 0);
        EXPECT_EQ(seen, want) << c.name;

        EXPECT_TRUE(platform::close_file(1)) << c.name;
        EXPECT_EQ(read_file(save_name), model) << c.name;
    }
    EXPECT_TRUE(backend.error_boxes.empty());
    EXPECT_EQ(entries(), std::set<std::string>{save_name});
}

TEST_F(FilesTest, CloseKeepsThePermissionBits) {
    write_file(save_name, pattern(10));
    ASSERT_EQ(::chmod(save_name, 0640), 0);
    ASSERT_TRUE(platform::open_file(save_name, 1));
    write_at(1, {0});
    ASSERT_TRUE(platform::close_file(1));
    EXPECT_EQ(fs::status(save_name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FilesTest, LinkedFileIsWrittenThroughTheLink) {
    write_file("real.dat", pattern(10));
    fs::create_symlink("real.dat", save_name);
    ASSERT_TRUE(platform::open_file(save_name, 1));
    write_at(2, {0xff});
    ASSERT_TRUE(platform::close_file(1));
    EXPECT_TRUE(fs::is_symlink(save_name));
    Bytes want = pattern(10);
    want[1] = 0xff;
    EXPECT_EQ(read_file("real.dat"), want);
}

TEST_F(FilesTest, FileInAFolderIsFoundFromTheCurrentFolder) {
    fs::create_directory("sub");
    ASSERT_TRUE(platform::open_file("sub/trmkp.dat", 3));
    write_at(2, {7}, 3);
    ASSERT_TRUE(platform::close_file(3));
    EXPECT_EQ(read_file("sub/trmkp.dat"), Bytes({0, 7}));
    EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()), 1);
}

// ---- Read-only and write-only files ----------------------------------------------------

TEST_F(FilesTest, ReadOnlyFileReadsButRefusesWritesAndIsNeverReplaced) {
    write_file(save_name, pattern(12));
    const ino_t before = inode(save_name);
    platform::inject_file_fault(FileCall::open_read_write, EACCES);
    ASSERT_TRUE(platform::open_file(save_name, 1));
    Bytes field(4);
    EXPECT_TRUE(read_at(1, field));
    EXPECT_EQ(field, Bytes({1, 8, 15, 22}));
    EXPECT_FALSE(write_at(1, {0, 0, 0, 0}));
    EXPECT_FALSE(write_at(9, {0, 0, 0, 0}));
    EXPECT_TRUE(platform::close_file(1));
    EXPECT_EQ(errors(), (std::vector<int>{75, 75}));
    EXPECT_NE(backend.error_boxes[0].text.find("Path/File access error"), std::string::npos);
    EXPECT_EQ(read_file(save_name), pattern(12));
    EXPECT_EQ(inode(save_name), before);
}

TEST_F(FilesTest, WriteOnlyFileRefusesReadsAndWritesInPlace) {
    write_file(save_name, pattern(12));
    const ino_t before = inode(save_name);
    platform::inject_file_fault(FileCall::open_read_write, EACCES);
    platform::inject_file_fault(FileCall::open_read_only, EACCES);
    ASSERT_TRUE(platform::open_file(save_name, 1));
    Bytes field = {1, 2, 3, 4};
    EXPECT_FALSE(read_at(1, field));
    EXPECT_EQ(field, Bytes({1, 2, 3, 4}));
    EXPECT_TRUE(write_at(3, {0xaa, 0xbb}));
    EXPECT_TRUE(platform::close_file(1));
    EXPECT_EQ(errors(), std::vector<int>{75});
    Bytes want = pattern(12);
    want[2] = 0xaa;
    want[3] = 0xbb;
    EXPECT_EQ(read_file(save_name), want);
    EXPECT_EQ(inode(save_name), before);
}

TEST_F(FilesTest, FolderWithoutRoomForACopyGetsTheBytesInPlace) {
    write_file(save_name, pattern(8));
    const ino_t before = inode(save_name);
    platform::inject_file_fault(FileCall::create_temp, EACCES);
    ASSERT_TRUE(platform::open_file(save_name, 1));
    write_at(1, {0});
    EXPECT_TRUE(platform::close_file(1));
    Bytes want = pattern(8);
    want[0] = 0;
    EXPECT_EQ(read_file(save_name), want);
    EXPECT_EQ(inode(save_name), before);
    EXPECT_TRUE(backend.error_boxes.empty());
}

// ---- Long and sparse files -----------------------------------------------------------

// A save costs the same whatever follows its 159 bytes: the fields change,
// every other byte and the length stay, holes stay holes. A file of a
// save's size is replaced by a copy; a longer one is written in place.
TEST_F(FilesTest, ASaveChangesOnlyItsFieldsWhateverFollowsThem) {
    constexpr std::uint64_t kib = 1024, gib = kib * kib * kib;
    struct Case {
        const char* name;
        std::uint64_t length;
        std::uint64_t tail_at;  // a block of other bytes there; 0 for none
        bool replaced;
    };
    const Case cases[] = {
        {"a save", 159, 0, true},
        {"a sparse tail that is still copied", 64 * kib, 32 * kib, true},
        {"a tail just too long to copy", 64 * kib + 1, 32 * kib, false},
        {"a sparse file of 1 GB", gib, gib / 2, false},
    };
    const Bytes tail(4096, 0x5a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes head = pattern(std::min<std::uint64_t>(c.length, 180));
        if (c.tail_at)
            shape_file(save_name, c.length, {{0, head}, {c.tail_at, tail}});
        else
            shape_file(save_name, c.length, {{0, head}});
        const struct stat before = status(save_name);

        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_save_fields(3);
        EXPECT_TRUE(platform::close_file(1));

        const struct stat after = status(save_name);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_LE(after.st_blocks, before.st_blocks + 8) << "a hole was filled";
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        EXPECT_EQ(after.st_mode, before.st_mode);
        Bytes want = with_save_fields(head, 3);
        want.resize(head.size());
        EXPECT_EQ(read_range(save_name, 0, head.size()), want);
        if (c.tail_at) {
            EXPECT_EQ(read_range(save_name, c.tail_at, tail.size()), tail);
            EXPECT_EQ(read_range(save_name, 8 * kib, 16), Bytes(16, 0));
            EXPECT_EQ(read_range(save_name, c.length - 16, 16), Bytes(16, 0));
        }
        EXPECT_EQ(entries(), std::set<std::string>{save_name});
    }
    EXPECT_TRUE(backend.error_boxes.empty());
}

// In place, a save's fields go down in one write, with the four unused
// bytes between them read back from the file: all of them or none.
TEST_F(FilesTest, LongFileWhoseSaveFailsKeepsItsOldFields) {
    struct Case {
        FileCall call;
        int fault;
    };
    const Case cases[] = {{FileCall::write, EIO}, {FileCall::write, ENOSPC}, {FileCall::read, EIO}};
    for (const auto& c : cases) {
        backend.error_boxes.clear();
        shape_file(save_name, 1 << 20, {{0, pattern(180)}});
        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_save_fields(3);
        platform::inject_file_fault(c.call, c.fault);
        EXPECT_FALSE(platform::close_file(1));
        platform::clear_file_faults();
        EXPECT_EQ(errors(), std::vector<int>{75}) << c.fault;
        EXPECT_EQ(read_range(save_name, 0, 180), pattern(180)) << c.fault;
    }
}

// ---- Copies left behind --------------------------------------------------------------

// The next save removes the named copies of programs that are gone, and
// only those.
TEST_F(FilesTest, SaveRemovesCopiesLeftByAProgramThatIsGone) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string of_gone = std::to_string(gone), of_mine = std::to_string(::getpid());
    const std::set<std::string> stale = {".trmkp.dat." + of_gone + "-0.tmp",
                                         ".trmkp.dat." + of_gone + "-17.tmp"};
    // clang-format off
    const std::set<std::string> kept = {
        save_name,
        ".trmkp.dat." + of_mine + "-0.tmp",  // a running program's
        ".trmkp.dat.notes.tmp",
        ".trmkp.dat." + of_gone + "-.tmp",
        "trmkp.dat." + of_gone + "-0.tmp",
        ".other.dat." + of_gone + "-0.tmp",
    };
    // clang-format on
    for (std::uint64_t length : {std::uint64_t{159}, std::uint64_t{1} << 20}) {
        SCOPED_TRACE(length);
        shape_file(save_name, length, {{0, pattern(159)}});
        for (const auto& name : stale) write_file(name, pattern(159));
        for (const auto& name : kept)
            if (name != save_name) write_file(name, pattern(3));
        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_save_fields(3);
        EXPECT_TRUE(platform::close_file(1));
        EXPECT_EQ(entries(), kept);
        EXPECT_EQ(read_range(save_name, 0, 159), with_save_fields(pattern(159), 3));
    }
}

// A program killed while it writes the copy keeps its old save. The kill is
// the file-size limit's signal at the copy's second write: the program
// ignores that signal, so the child puts it back to stand for any kill. The
// copy has no name until it is whole, so nothing is left; where it must be
// named from the start, the next save removes it.
TEST_F(FilesTest, ProgramKilledWhileWritingTheCopyKeepsItsOldSaveAndLeavesNoCopy) {
    struct Case {
        const char* name;
        int unnamed_fault;       // staged for the copy without a name
        std::size_t left_after;  // entries after the kill
    };
    const Case cases[] = {{"unnamed copy", 0, 1}, {"named copy", EOPNOTSUPP, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(save_name, pattern(159));
        platform::inject_file_fault(FileCall::create_unnamed, c.unnamed_fault);
        const auto status = testing_support::status_of_child([&] {
            const rlimit limit{100, 100};
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            platform::open_file(save_name, 1);
            write_save_fields(3);
            platform::close_file(1);
            return 0;
        });
        platform::clear_file_faults();
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGXFSZ) << *status;
        EXPECT_EQ(read_file(save_name), pattern(159));
        EXPECT_EQ(entries().size(), c.left_after);

        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_save_fields(4);
        EXPECT_TRUE(platform::close_file(1));
        EXPECT_EQ(read_file(save_name), with_save_fields(pattern(159), 4));
        EXPECT_EQ(entries(), std::set<std::string>{save_name});
    }
}

// ---- Another copy of the game saving meanwhile -------------------------------------------

// Another copy of the game renames its new save over the name while this one
// saves: between the open and the close, or between this save's copy (or
// write in place) and the moment it reports. The save goes to the file the
// name leads to at the end, changing only its fields of that file as it is
// then: the other copy's other bytes and length stay. It is never reported
// for a file that no name holds. A save that finds another file there at
// every look of its own gives up with 75 rather than race on.
TEST_F(FilesTest, SaveGoesToTheFileAnotherCopyRenamedOverTheName) {
    constexpr std::uint64_t save = 159, mib = 1 << 20;
    struct Case {
        const char* name;
        std::uint64_t ours;    // the file at the open
        std::uint64_t theirs;  // the file renamed over the name; 0: the name removed
        int at_look_up;        // the move comes before this look-up of the name
        bool every_look_up;    // and before each one after it
        bool linked = false;   // the file has a second name, "backup.dat"
    };
    // clang-format off
    const Case cases[] = {
        {"a save, before the close",                              save, save, 1, false},
        {"a save, while the copy is made",                        save, save, 2, false},
        {"a long file, before the close",                         mib,  mib,  1, false},
        {"a long file, between the write and the report",         mib,  mib,  2, false},
        {"a long file, replaced by a save's size",                mib,  save, 1, false},
        {"a save, its name removed before the close",             save, 0,    1, false},
        {"a save, at every look",                                 save, save, 1, true},
        {"a long file, at every look",                            mib,  mib,  1, true},
        {"a linked file, before the close",                       save, save, 1, false, true},
        {"a linked file, its name removed before the close",      save, 0,    1, false, true},
    };
    // clang-format on
    Bytes their_head = pattern(180);
    for (auto& b : their_head) b ^= 0xa5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.error_boxes.clear();
        shape_file(save_name, c.ours, {{0, pattern(180)}});
        if (c.linked) {
            ASSERT_EQ(::link(save_name, "backup.dat"), 0);
        }
        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_save_fields(3);

        int moves = 0;
        std::function<void()> move_in = [&] {
            ++moves;
            if (c.theirs == 0) {
                EXPECT_EQ(::unlink(save_name), 0);
            } else {
                shape_file(".other.tmp", c.theirs, {{0, their_head}});
                EXPECT_EQ(::rename(".other.tmp", save_name), 0);
            }
            // A bound for a save that would race on for ever.
            if (c.every_look_up && moves < 100)
                platform::at_file_call(FileCall::look_up, 1, move_in);
        };
        platform::clear_file_faults();
        platform::at_file_call(FileCall::look_up, c.at_look_up, move_in);
        const bool saved = platform::close_file(1);
        const auto calls = calls_seen();
        platform::clear_file_faults();

        // Their bytes as they put them; none when the name was removed.
        const Bytes head(their_head.begin(),
                         their_head.begin() + static_cast<long>(std::min<std::uint64_t>(
                                                  their_head.size(), c.theirs)));
        ASSERT_GE(moves, 1) << "the name was never looked up";
        if (c.linked) {
            EXPECT_EQ(read_range("backup.dat", 0, 159), pattern(159)) << "the other name's file";
            fs::remove("backup.dat");
        }
        EXPECT_EQ(entries(), std::set<std::string>{save_name});
        if (c.every_look_up) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(errors(), std::vector<int>{75});
            EXPECT_EQ(read_range(save_name, 0, head.size()), head) << "the other save is torn";
            EXPECT_EQ(static_cast<std::uint64_t>(status(save_name).st_size), c.theirs);
            continue;
        }
        EXPECT_TRUE(saved);
        EXPECT_TRUE(backend.error_boxes.empty());
        const std::uint64_t length = c.theirs == 0 ? save : c.theirs;
        const Bytes want = with_save_fields(head, 3);
        EXPECT_EQ(read_range(save_name, 0, want.size()), want);
        EXPECT_EQ(static_cast<std::uint64_t>(status(save_name).st_size), length);
        // The file the name holds is the one flushed after the save's last write.
        const ino_t now = inode(save_name);
        EXPECT_GT(last_call(calls, FileCall::sync, now, true),
                  last_call(calls, FileCall::write, now))
            << "the file under the name is not flushed after the save";
    }
}

// ---- Errors ------------------------------------------------------------------------------

TEST_F(FilesTest, OpenFailuresGiveTheirErrorNumbers) {
    struct Case {
        const char* name;
        std::string path;
        int fault;  // on every open attempt; 0 for none
        int error;
        const char* message;
    };
    const Case cases[] = {
        {"missing folder", "no/such/trmkp.dat", 0, 76, "Path not found"},
        {"a file for a folder", "trmkp.dat/x", 0, 76, "Path not found"},
        {"refused every way", save_name, EACCES, 70, "Permission denied"},
        {"locked", save_name, EAGAIN, 70, "Permission denied"},
        {"no device", save_name, ENXIO, 68, "Device unavailable"},
        {"anything else", save_name, EINVAL, 53, "File not found"},
        {"empty name", "", 0, 53, "File not found"},
        {"a link loop", "loop.a", 0, 53, "File not found"},
        {"a link loop on the way", "loop.a/trmkp.dat", 0, 53, "File not found"},
        {"a name too long", std::string(300, 'n'), 0, 53, "File not found"},
        {"a path too long", "./" + std::string(5000, '/') + save_name, 0, 53, "File not found"},
    };
    fs::create_symlink("loop.b", "loop.a");
    fs::create_symlink("loop.a", "loop.b");
    for (const auto& c : cases) {
        backend.error_boxes.clear();
        write_file(save_name, {1});
        for (FileCall call :
             {FileCall::open_read_write, FileCall::open_read_only, FileCall::open_write_only})
            platform::inject_file_fault(call, c.fault);
        EXPECT_FALSE(platform::open_file(c.path, 1)) << c.name;
        ASSERT_EQ(backend.error_boxes.size(), 1u) << c.name;
        EXPECT_EQ(errors()[0], c.error) << c.name;
        EXPECT_NE(backend.error_boxes[0].text.find(c.message), std::string::npos) << c.name;
        platform::clear_file_faults();

        // Nothing was opened: the file number is free.
        backend.error_boxes.clear();
        Bytes field(4);
        EXPECT_FALSE(read_at(1, field)) << c.name;
        EXPECT_EQ(errors(), std::vector<int>{52}) << c.name;
    }
    EXPECT_FALSE(fs::exists("no"));
    EXPECT_EQ(entries(), (std::set<std::string>{save_name, "loop.a", "loop.b"}));
}

// A FIFO, socket, device or folder under the name: refused at once, never a
// wait for another program, and left as it was.
TEST_F(FilesTest, WhatIsNoRegularFileIsRefusedAtOnceWithSeventy) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<FileCall> refused;  // open attempts the system refuses
        fs::file_type type;
    };
    const auto fifo = [] { ASSERT_EQ(::mkfifo(save_name, 0666), 0); };
    // clang-format off
    const Case cases[] = {
        {"a FIFO", fifo, {}, fs::file_type::fifo},
        {"a FIFO that may only be read", fifo, {FileCall::open_read_write}, fs::file_type::fifo},
        {"a FIFO that may only be written",
         fifo,
         {FileCall::open_read_write, FileCall::open_read_only},
         fs::file_type::fifo},
        {"a socket",
         [] {
             const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, save_name);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         },
         {},
         fs::file_type::socket},
        {"a device, through a link",
         [] { fs::create_symlink("/dev/null", save_name); },
         {},
         fs::file_type::character},
        {"a folder", [] { fs::create_directory(save_name); }, {}, fs::file_type::directory},
    };
    // clang-format on
    for (const auto& c : cases) {
        backend.error_boxes.clear();
        fs::remove(save_name);
        c.make();
        for (FileCall call : c.refused) platform::inject_file_fault(call, EACCES);
        bool opened = true;
        EXPECT_TRUE(returns_in_time([&] { opened = platform::open_file(save_name, 1); }, save_name))
            << c.name << ": the open waits";
        platform::clear_file_faults();
        EXPECT_FALSE(opened) << c.name;
        EXPECT_EQ(errors(), std::vector<int>{70}) << c.name;
        if (!backend.error_boxes.empty()) {
            EXPECT_NE(backend.error_boxes[0].text.find("Permission denied"), std::string::npos);
        }
        EXPECT_EQ(fs::status(save_name).type(), c.type) << c.name;

        // Nothing was opened: the file number is free.
        backend.error_boxes.clear();
        Bytes field(4);
        EXPECT_FALSE(read_at(1, field)) << c.name;
        EXPECT_EQ(errors(), std::vector<int>{52}) << c.name;
        platform::abandon_files();
    }
}

TEST_F(FilesTest, ClosedOrBadFileNumbersGiveFiftyTwo) {
    Bytes field = {1, 2, 3, 4};
    EXPECT_FALSE(read_at(4, field));
    EXPECT_FALSE(write_at(4, field));
    EXPECT_FALSE(read_at(4, field, 0));
    EXPECT_FALSE(write_at(4, field, 256));
    EXPECT_FALSE(platform::open_file(save_name, 0));
    EXPECT_EQ(errors(), (std::vector<int>{52, 52, 52, 52, 52}));
    EXPECT_EQ(field, Bytes({1, 2, 3, 4}));

    // Closing what is not open does nothing, not even an error.
    backend.error_boxes.clear();
    EXPECT_TRUE(platform::close_file(1));
    EXPECT_TRUE(platform::close_file(0));
    EXPECT_TRUE(backend.error_boxes.empty());
}

TEST_F(FilesTest, OpeningAnOpenFileNumberGivesFiftyFiveAndKeepsTheFirst) {
    write_file(save_name, {1, 2, 3, 4});
    write_file("other.dat", {9, 9, 9, 9});
    ASSERT_TRUE(platform::open_file(save_name, 1));
    EXPECT_FALSE(platform::open_file("other.dat", 1));
    EXPECT_EQ(errors(), std::vector<int>{55});
    Bytes field(4);
    EXPECT_TRUE(read_at(1, field));
    EXPECT_EQ(field, Bytes({1, 2, 3, 4}));
    // Another number opens another file alongside.
    EXPECT_TRUE(platform::open_file("other.dat", 2));
    EXPECT_TRUE(read_at(1, field, 2));
    EXPECT_EQ(field, Bytes({9, 9, 9, 9}));
}

TEST_F(FilesTest, PositionsThatAreNoRecordNumbersGiveSixtyThree) {
    write_file(save_name, pattern(8));
    ASSERT_TRUE(platform::open_file(save_name, 1));
    const double bad[] = {
        0, 0.5, -1, std::nan(""), std::numeric_limits<double>::infinity(), 2147483649.0, 1e30};
    for (double position : bad) {
        backend.error_boxes.clear();
        Bytes field = {1, 2, 3, 4};
        EXPECT_FALSE(read_at(position, field)) << position;
        EXPECT_FALSE(write_at(position, field)) << position;
        EXPECT_EQ(errors(), (std::vector<int>{63, 63})) << position;
        EXPECT_EQ(field, Bytes({1, 2, 3, 4})) << position;
    }
    EXPECT_TRUE(platform::close_file(1));
    EXPECT_EQ(read_file(save_name), pattern(8));
}

TEST_F(FilesTest, RefusedOrFailedReadsLeaveTheRegionAlone) {
    struct Case {
        int fault;
        int error;
    };
    const Case cases[] = {{EACCES, 70}, {EAGAIN, 70}, {EIO, 75}};
    write_file(save_name, pattern(8));
    ASSERT_TRUE(platform::open_file(save_name, 1));
    for (const auto& c : cases) {
        backend.error_boxes.clear();
        platform::inject_file_fault(FileCall::read, c.fault);
        Bytes field = {1, 2, 3, 4};
        EXPECT_FALSE(read_at(1, field));
        EXPECT_EQ(field, Bytes({1, 2, 3, 4}));
        EXPECT_EQ(errors(), std::vector<int>{c.error}) << c.fault;
    }
}

TEST_F(FilesTest, FailedCloseRaisesAndLeavesTheOldFileWhole) {
    struct Case {
        FileCall call;
        int fault;
        int error;
    };
    const Case cases[] = {
        {FileCall::write, EIO, 75},    {FileCall::write, ENOSPC, 75},
        {FileCall::sync, EIO, 75},     {FileCall::rename, EACCES, 70},
        {FileCall::rename, EXDEV, 75}, {FileCall::read, EIO, 75},  // copying the old bytes
        {FileCall::look_up, EIO, 75},  // which file the name leads to is not known
    };
    for (const auto& c : cases) {
        backend.error_boxes.clear();
        write_file(save_name, pattern(40));
        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_at(4, {0, 0, 0x80, 0x3f});
        write_at(156, {0, 0, 0, 0x40});
        platform::inject_file_fault(c.call, c.fault);
        EXPECT_FALSE(platform::close_file(1));
        platform::clear_file_faults();
        EXPECT_EQ(errors(), std::vector<int>{c.error}) << c.fault;
        EXPECT_EQ(read_file(save_name), pattern(40)) << c.fault;
        EXPECT_EQ(entries(), std::set<std::string>{save_name}) << c.fault;
        // The number is free again.
        EXPECT_TRUE(platform::open_file(save_name, 1));
        EXPECT_TRUE(platform::close_file(1));
    }
}

// ---- Flushes --------------------------------------------------------------------------

// Written in place, the save is flushed after its last write, and a flush
// that fails is the save's failure (75). A write-only file gets the fields
// in two writes, each at its own offset.
TEST_F(FilesTest, SaveInPlaceIsFlushedAfterItsWritesAndAFailedFlushGivesSeventyFive) {
    struct Case {
        const char* name;
        std::uint64_t length;
        std::vector<FileCall> refused;  // staged EACCES
    };
    const Case cases[] = {
        {"a long file", 1 << 20, {}},
        {"a write-only file", 200, {FileCall::open_read_write, FileCall::open_read_only}},
        {"a folder without room for a copy", 200, {FileCall::create_temp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool flush_fails : {false, true}) {
            SCOPED_TRACE(flush_fails ? "the flush fails" : "the flush works");
            backend.error_boxes.clear();
            shape_file(save_name, c.length, {{0, pattern(200)}});
            const ino_t file = inode(save_name);
            platform::clear_file_faults();
            for (FileCall call : c.refused) platform::inject_file_fault(call, EACCES);
            if (flush_fails) platform::inject_file_fault(FileCall::sync, EIO);
            ASSERT_TRUE(platform::open_file(save_name, 1));
            write_save_fields(3);
            EXPECT_EQ(platform::close_file(1), !flush_fails);
            const auto calls = calls_seen();
            platform::clear_file_faults();

            EXPECT_EQ(errors(), flush_fails ? std::vector<int>{75} : std::vector<int>{});
            EXPECT_EQ(inode(save_name), file);
            EXPECT_EQ(read_range(save_name, 0, 200), with_save_fields(pattern(200), 3));
            EXPECT_EQ(fs::file_size(save_name), c.length);
            const long written = last_call(calls, FileCall::write, file);
            EXPECT_GE(written, 0);
            EXPECT_GT(last_call(calls, FileCall::sync, file), written)
                << "no flush asked for after the writes";
            if (!flush_fails) {
                EXPECT_GT(last_call(calls, FileCall::sync, file, true), written)
                    << "no flush made on the file after the writes";
            }
        }
    }
}

// Replaced by a copy, the copy is flushed before it takes the file's name,
// and the folder after the rename, so that the new name outlasts a crash.
TEST_F(FilesTest, ReplacedSaveFlushesTheCopyBeforeTheRenameAndTheFolderAfterIt) {
    struct Case {
        const char* name;
        int unnamed_fault;
    };
    const Case cases[] = {{"unnamed copy", 0}, {"named copy", EOPNOTSUPP}};
    const ino_t here = inode(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(save_name, pattern(159));
        platform::clear_file_faults();
        platform::inject_file_fault(FileCall::create_unnamed, c.unnamed_fault);
        ASSERT_TRUE(platform::open_file(save_name, 1));
        write_save_fields(3);
        EXPECT_TRUE(platform::close_file(1));
        const auto calls = calls_seen();
        platform::clear_file_faults();

        EXPECT_EQ(read_file(save_name), with_save_fields(pattern(159), 3));
        const ino_t copy = inode(save_name);
        const long renamed = last_call(calls, FileCall::rename, here);
        ASSERT_GE(renamed, 0);
        const long flushed = last_call(calls, FileCall::sync, copy, true);
        EXPECT_LT(last_call(calls, FileCall::write, copy), flushed) << "the copy is not flushed";
        EXPECT_LT(flushed, renamed) << "the copy is not flushed before the rename";
        EXPECT_GT(last_call(calls, FileCall::sync_folder, here, true), renamed)
            << "the folder is not flushed after the rename";
    }
    EXPECT_TRUE(backend.error_boxes.empty());
}

// ---- The file-size limit --------------------------------------------------------------

// A save that would reach past the file-size limit (ulimit -f) fails with 75
// and leaves the old file as it was, whether a copy would replace it or the
// bytes go in place; the program goes on. The limit that counts is the soft
// one, which a shell's ulimit -S sets alone. Run in a child, which sets the
// limit, with the program's start-up handling of the limit's signal.
TEST_F(FilesTest, SavePastTheFileSizeLimitGivesSeventyFiveAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::uint64_t length;
        rlimit limit;
    };
    const Case cases[] = {
        {"a save, replaced by a copy", 159, {100, 100}},
        {"a long file, in place", 1 << 20, {100, 100}},
        {"a save, replaced by a copy, a soft limit only", 159, {100, RLIM_INFINITY}},
        {"a long file, in place, a soft limit only", 1 << 20, {100, RLIM_INFINITY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shape_file(save_name, c.length, {{0, pattern(159)}});
        const auto status = testing_support::status_of_child([&] {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            platform::ignore_write_signals();
            if (::setrlimit(RLIMIT_FSIZE, &c.limit) != 0) return 14;
            const bool opened = platform::open_file(save_name, 1);
            write_save_fields(3);
            const bool closed = platform::close_file(1);
            // Going on: a file within the limit is still written.
            const bool next = platform::open_file("next.dat", 2) && write_at(1, {0xee}, 2) &&
                              platform::close_file(2);
            const bool one_75 = errors() == std::vector<int>{75};
            return !opened ? 10 : closed ? 11 : !one_75 ? 12 : !next ? 13 : 0;
        });
        ASSERT_TRUE(status);
        ASSERT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << "10: not opened, 11: closed, 12: not one 75, "
                                              "13: the next save failed, 14: no limit set";
        EXPECT_EQ(read_range(save_name, 0, 159), pattern(159));
        EXPECT_EQ(fs::file_size(save_name), c.length);
        EXPECT_EQ(read_file("next.dat"), Bytes{0xee});
        EXPECT_EQ(entries(), (std::set<std::string>{save_name, "next.dat"}));
        fs::remove("next.dat");
    }
}

// ---- Ends in the middle of a save ------------------------------------------------------

TEST_F(FilesTest, UnclosedWritesNeverReachTheFile) {
    // clang-format off
    const std::pair<const char*, std::function<void(platform::HeadlessBackend&)>> ends[] = {
        {"abandoned", [](platform::HeadlessBackend&) { platform::abandon_files(); }},
        {"start again", [](platform::HeadlessBackend& b) { platform::start(b); }},
        {"window closed",
         [](platform::HeadlessBackend& b) {
             b.stop = true;
             EXPECT_THROW(write_at(8, {1, 1, 1, 1}), platform::ProgramEnd);
             b.stop = false;
         }},
        {"error box answered no",
         [](platform::HeadlessBackend& b) {
             b.error_answer = false;
             EXPECT_THROW(write_at(0, {1}), platform::ProgramEnd);
             b.error_answer = true;
         }},
    };
    // clang-format on
    for (const auto& [name, end] : ends) {
        write_file(save_name, pattern(159));
        ASSERT_TRUE(platform::open_file(save_name, 1)) << name;
        write_at(4, {0, 0, 0, 0});
        write_at(300, {1});
        end(backend);
        EXPECT_EQ(read_file(save_name), pattern(159)) << name;
        EXPECT_EQ(entries(), std::set<std::string>{save_name}) << name;
        EXPECT_TRUE(platform::open_file(save_name, 1)) << name;  // closed
        platform::close_file(1);
    }
}

TEST_F(FilesTest, EndProgramClosesFilesWithTheirWrites) {
    write_file(save_name, pattern(8));
    ASSERT_TRUE(platform::open_file(save_name, 1));
    write_at(1, {0xff});
    EXPECT_THROW(platform::end_program(), platform::ProgramEnd);
    Bytes want = pattern(8);
    want[0] = 0xff;
    EXPECT_EQ(read_file(save_name), want);
}

}  // namespace
