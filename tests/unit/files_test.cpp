// Binary files: creation, reads past the end, growth, kept bytes, the
// read-only and write-only fallbacks, the error numbers, and the copy that
// replaces the file at close. Each case runs in a fresh temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"
#include "runtime.h"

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
        return platform::file_write_at(
            number, position, platform::make_byte_region(bytes.data(), bytes.size()));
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
    };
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
    const double bad[] = {0, 0.5, -1, std::nan(""), std::numeric_limits<double>::infinity(),
                          2147483649.0, 1e30};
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
        {FileCall::write, EIO, 75},     {FileCall::write, ENOSPC, 75},
        {FileCall::sync, EIO, 75},      {FileCall::rename, EACCES, 70},
        {FileCall::rename, EXDEV, 75},  {FileCall::read, EIO, 75},  // copying the old bytes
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

// ---- Ends in the middle of a save ------------------------------------------------------

TEST_F(FilesTest, UnclosedWritesNeverReachTheFile) {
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
