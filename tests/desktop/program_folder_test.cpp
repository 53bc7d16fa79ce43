// Finding the program's folder at start-up: from /proc/self/exe's link,
// from the path the program was started by or from argv[0] when the link
// cannot be read, through folders deeper than PATH_MAX, or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "program_folder.h"
#include "support/case_names.h"
#include "support/child.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;

FileIdentity identity_of(int at, const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::fstatat(at, name.c_str(), &st, 0), 0) << name;
    return {st.st_dev, st.st_ino};
}

// The inode of an open folder, 0 for -1.
ino_t inode_of(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// A link text of `length` bytes, read from bin/, that leads to the program.
// A link is first read into 256 bytes. In a name: that read ends inside
// the last name; past 256 bytes it names other/moorkeep, another file, by
// itself, and the whole text a link beside it to the program. At a slash:
// the read's last byte is a slash; a text it holds whole ends in "/m", one
// byte past its last slash (bin/m is a link to the program).
std::string link_text(std::size_t length, bool in_a_name) {
    // `n` bytes from bin/ back to bin/; a `../bin/` makes an odd count.
    auto back = [](std::size_t n) {
        std::string s = n % 2 ? "../bin/" : "";
        while (s.size() < n) s += "./";
        return s;
    };
    if (in_a_name && length <= 256) return back(length - 8) + "moorkeep";
    if (in_a_name) return back(256 - 17) + "../other/moorkeep" + std::string(length - 256, 'x');
    const std::size_t slash = std::min<std::size_t>(255, length - 2);
    const std::size_t rest = length - slash - 1;  // bin/m leads to the program
    return back(slash + 1) + (rest % 2 ? back(rest - 1) + "m" : back(rest - 8) + "moorkeep");
}

// A temporary folder holding the program in bin/, another file in other/
// and links to the program; `top` is open on it.
class ProgramFolder : public ::testing::Test {
protected:
    fs::path top_path;
    int top = -1;
    FileIdentity program{}, other{};

    void SetUp() override {
        char pattern[] = "/tmp/moorkeep-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        top_path = pattern;
        fs::create_directories(top_path / "bin");
        fs::create_directories(top_path / "other");
        std::ofstream(top_path / "bin" / "moorkeep") << "program";
        std::ofstream(top_path / "other" / "moorkeep") << "another file";
        // A link to the program from another folder, and a link to that.
        fs::create_directories(top_path / "links");
        fs::create_symlink("../bin/moorkeep", top_path / "links" / "moorkeep");
        fs::create_symlink("links/moorkeep", top_path / "again");
        fs::create_symlink("loop", top_path / "loop");
        // Link texts about the size of the first read of a link.
        fs::create_symlink("moorkeep", top_path / "bin" / "m");
        for (const std::size_t length : {255, 256, 257, 300}) {
            for (const bool in_a_name : {true, false}) {
                const std::string text = link_text(length, in_a_name);
                ASSERT_EQ(text.size(), length);
                const std::string name =
                    "text-" + std::to_string(length) + (in_a_name ? "-in-a-name" : "-at-a-slash");
                fs::create_symlink(text, top_path / "bin" / name);
                if (in_a_name && length > 256)
                    fs::create_symlink("../bin/moorkeep",
                                       top_path / "other" / text.substr(text.rfind('/') + 1));
            }
        }
        top = ::open(top_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(top, 0);
        program = identity_of(top, "bin/moorkeep");
        other = identity_of(top, "other/moorkeep");
    }
    void TearDown() override {
        if (top >= 0) ::close(top);
        std::error_code ignored;
        fs::remove_all(top_path, ignored);
    }
    ino_t inode_at(const std::string& relative) { return identity_of(top, relative).inode; }
};

struct PlaceCase {
    const char* what;
    bool link;   // the link reads top/bin/moorkeep
    bool known;  // the program's file can be looked at
    const char* exec_path;
    const char* argv0;
    const char* found;  // the folder found, relative to top; null for none
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.what; }

class ProgramFolderFrom : public ProgramFolder, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ProgramFolderFrom, IsFoundOrRefused) {
    const PlaceCase& c = GetParam();
    ProgramPlace place{top, std::nullopt, std::nullopt, c.exec_path, c.argv0};
    if (c.link) place.link = (top_path / "bin" / "moorkeep").string();
    if (c.known) place.identity = program;
    const int fd = open_program_folder(place);
    if (c.found) {
        EXPECT_EQ(inode_of(fd), inode_at(c.found));
    } else {
        EXPECT_EQ(fd, -1) << "found a folder, inode " << inode_of(fd);
    }
    if (fd >= 0) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ProgramFolderFrom,
    ::testing::Values(
        PlaceCase{"the link", true, true, "elsewhere/moorkeep", "elsewhere/moorkeep", "bin"},
        PlaceCase{"the link without the program file known", true, false, "", "", "bin"},
        PlaceCase{"no link, the start path", false, true, "bin/moorkeep", "x", "bin"},
        PlaceCase{"no link, the start path through dot dot", false, true, "other/../bin/moorkeep",
                  "", "bin"},
        PlaceCase{"no link, the start path a link to the program", false, true, "links/moorkeep",
                  "", "bin"},
        PlaceCase{"no link, the start path a link to a link", false, false, "again", "", "bin"},
        PlaceCase{"no link, the start path a link loop", false, false, "loop", "", nullptr},
        PlaceCase{"no link, the start path a link text of 255 bytes, read ending in a name", false,
                  false, "bin/text-255-in-a-name", "", "bin"},
        PlaceCase{"no link, the start path a link text of 255 bytes, read ending at a slash", false,
                  false, "bin/text-255-at-a-slash", "", "bin"},
        PlaceCase{"no link, the start path a link text of 256 bytes, read ending in a name", false,
                  false, "bin/text-256-in-a-name", "", "bin"},
        PlaceCase{"no link, the start path a link text of 256 bytes, read ending at a slash", false,
                  false, "bin/text-256-at-a-slash", "", "bin"},
        PlaceCase{"no link, the start path a link text of 257 bytes, first read ending in a name",
                  false, false, "bin/text-257-in-a-name", "", "bin"},
        PlaceCase{"no link, the start path a link text of 257 bytes, first read ending at a slash",
                  false, false, "bin/text-257-at-a-slash", "", "bin"},
        PlaceCase{"no link, the start path a link text of 300 bytes, first read ending in a name",
                  false, false, "bin/text-300-in-a-name", "", "bin"},
        PlaceCase{"no link, the start path a link text of 300 bytes, first read ending at a slash",
                  false, false, "bin/text-300-at-a-slash", "", "bin"},
        PlaceCase{"no link, the start path with the program file unknown", false, false,
                  "./bin/moorkeep", "", "bin"},
        PlaceCase{"no link, the start path names another file, argv0", false, true,
                  "other/moorkeep", "bin/moorkeep", "bin"},
        PlaceCase{"no link, no start path, argv0", false, true, "", "bin/moorkeep", "bin"},
        PlaceCase{"no link, argv0 names another file", false, true, "", "other/moorkeep", nullptr},
        PlaceCase{"no link, argv0 with the program file unknown", false, false, "", "bin/moorkeep",
                  nullptr},
        PlaceCase{"no link, argv0 without a folder", false, true, "", "moorkeep", nullptr},
        PlaceCase{"no link, a start path to no file", false, false, "bin/gone", "", nullptr},
        PlaceCase{"no link, a start path to a folder", false, false, "bin", "", nullptr},
        PlaceCase{"nothing", false, false, "", "", nullptr}),
    testing_support::NameFromWhat());

// A folder deeper than PATH_MAX, made one name at a time: the system
// refuses its path whole, so it is entered name by name.
TEST_F(ProgramFolder, DeeperThanPathMaxIsEnteredNameByName) {
    const std::string name(200, 'd');
    std::string relative;
    std::vector<int> levels = {::dup(top)};  // top, then each folder down
    ASSERT_GE(levels.back(), 0);
    while (relative.size() <= PATH_MAX) {
        ASSERT_EQ(::mkdirat(levels.back(), name.c_str(), 0755), 0);
        levels.push_back(::openat(levels.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(levels.back(), 0);
        relative += name + "/";
    }
    const int deep = levels.back();
    const int file = ::openat(deep, "moorkeep", O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
    ASSERT_GE(file, 0);
    ::close(file);
    const FileIdentity deep_program = identity_of(deep, "moorkeep");

    struct Case {
        const char* what;
        ProgramPlace place;
    };
    const Case cases[] = {
        {"the link", {top, top_path.string() + "/" + relative + "moorkeep", deep_program, "", ""}},
        {"the start path", {top, std::nullopt, deep_program, relative + "moorkeep", ""}},
        {"started in it", {deep, std::nullopt, deep_program, "./moorkeep", ""}},
        {"argv0", {top, std::nullopt, deep_program, "", relative + "moorkeep"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = open_program_folder(c.place);
        EXPECT_EQ(inode_of(fd), inode_of(deep));
        if (fd >= 0) ::close(fd);
    }

    // Taken down from the bottom, name by name, for the same reason.
    ::unlinkat(deep, "moorkeep", 0);
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        ::close(levels[i]);
        ::unlinkat(levels[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(levels[0]);
}

// The test program's own place leads to its own folder.
TEST(RunningProgramPlace, LeadsToTheFolderOfTheRunningProgram) {
    const ProgramPlace place = running_program_place("unused");
    ASSERT_TRUE(place.link.has_value());
    EXPECT_EQ(fs::path(*place.link), fs::read_symlink("/proc/self/exe"));
    EXPECT_TRUE(place.identity.has_value());
    EXPECT_FALSE(place.exec_path.empty());
    const int fd = open_program_folder(place);
    struct stat st {};
    ASSERT_EQ(::stat(fs::read_symlink("/proc/self/exe").parent_path().c_str(), &st), 0);
    EXPECT_EQ(inode_of(fd), st.st_ino);
    if (fd >= 0) ::close(fd);
}

// With no descriptor left the folder is not found, and errno says why
// (EMFILE), so that the program's line can name the cause.
TEST(RunningProgramPlace, WithNoDescriptorLeftTheCauseIsKept) {
    const auto status = testing_support::status_of_child([] {
        const ProgramPlace place = running_program_place("unused");
        ::close_range(3, ~0U, 0);
        const rlimit limit{3, 3};  // 0-2 only
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
        errno = 0;
        if (open_program_folder(place) >= 0) return 11;
        return errno == EMFILE ? 0 : 12;
    });
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "11: found all the same; 12: errno lost";
}

}  // namespace
}  // namespace platform::desktop
