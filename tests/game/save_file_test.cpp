// The save file: what a save writes, what a load reads and where it
// starts, and what a failing file does to both.
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/save_files.h"
#include "file_faults.h"
#include "harness.h"

namespace {

using testing_support::ByteFile;
using testing_support::read_bytes;
using testing_support::write_bytes;

const char* const save_name = "trmkp.dat";

// offset is the byte where the field's four bytes start in the file; value points at the live game
// variable.
struct FileField {
    int offset;
    game::num* value;
};

// The file's layout, field by field.
std::vector<FileField> file_fields() {
    // Thirty-seven four-byte fields run from offset 3, with health the last at 147 to 150 and the
    // stars stock at 143. The save point sits apart at 155 to 158, making a 159-byte file.
    std::vector<FileField> f;
    int offset = 3;
    auto add = [&](game::num& v) {
        f.push_back({offset, &v});
        offset += 4;
    };
    for (int k = 1; k <= 8; ++k) add(game::star[k].here);
    for (int k = 1; k <= 8; ++k) {
        add(game::star[k].roomX);
        add(game::star[k].roomY);
    }
    add(game::spPile.here);
    add(game::beastPile.here);
    add(game::boomerangItem.here);
    add(game::crossPile.here);
    add(game::bigHeart[1].here);
    add(game::bigHeart[2].here);
    add(game::inventory.crosses);
    add(game::inventory.spCharges);
    add(game::inventory.beastCharges);
    add(game::inventory.hasBoomerang);
    add(game::inventory.bombs);
    add(game::inventory.stars);
    add(game::hero.health);
    f.push_back({155, &game::save.point});
    return f;
}

// Bytes 0 to 2, 151 to 154 and everything from 159 up belong to no field.
bool in_a_field(std::size_t offset) {
    return (offset >= 3 && offset <= 150) || (offset >= 155 && offset <= 158);
}

// Values are compared by their bits, so a NaN read from a file still matches itself.
std::uint32_t bits(game::num v) { return std::bit_cast<std::uint32_t>(v); }

// The four bytes at offset, zero past the end.
std::uint32_t bits_in(const ByteFile& file, int offset) {
    // Byte offset + i goes into bits 8i, so bytes 01 02 03 04 give 0x04030201. Bytes past the end
    // count as zero, so an empty file reads every field as 0.
    std::uint32_t b = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = static_cast<std::size_t>(offset + i);
        if (at < file.size()) b |= std::uint32_t{file[at]} << (8 * i);
    }
    return b;
}

// Writes the same byte order as bits_in reads; offset + 3 must lie inside the file.
void put_bits(ByteFile& file, int offset, std::uint32_t b) {
    for (int i = 0; i < 4; ++i)
        file[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(b >> (8 * i));
}

std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// The game that the golden file holds.
void set_golden_game() {
    // The game values must match the golden fixture byte for byte once it is saved from save house
    // 2.
    const int here[8] = {1, 0, 1, 1, 0, 1, 1, 0};
    const int rooms[8][2] = {{12, 34}, {56, 7}, {99, 49}, {1, 1},
                             {50, 25}, {2, 25}, {77, 13}, {40, 40}};
    for (int k = 1; k <= 8; ++k)
        game::star[k] = {game::num(here[k - 1]), game::num(rooms[k - 1][0]),
                         game::num(rooms[k - 1][1])};
    game::spPile.here = 0;
    game::beastPile.here = 1;
    game::boomerangItem.here = 0;
    game::crossPile.here = 1;
    game::bigHeart[1].here = 0;
    game::bigHeart[2].here = 1;
    game::inventory = {17, 9, 4, 1, 61, 3};
    game::hero.health = 287;
}

class SaveFileTest : public testing_support::SectionTest {
protected:
    testing_support::TempFolder folder;

    // Runs again for each case of a looping test. It clears recorded sounds and error boxes and
    // opens house.ogg into game::sounds.house, so the load test can match the looped handle.
    void SetUp() override {
        SectionTest::SetUp();
        backend.sounds.clear();
        backend.error_boxes.clear();
        game::sounds.house = platform::open_sound("house.ogg");
    }
    // Inside save house 2 with the hero on its plant (not on the star of
    // that room).
    void stand_on_plant(int room_x = 2) {
        // Room x 2 stores save point 2 and room x 50 stores point 1, as
        // EachSaveHouseStoresItsOwnPoint checks.
        game::hero.inside = 1;
        game::room.x = game::num(room_x);
        game::room.y = 25;
        game::hero.x = 157;
        game::hero.y = 118;
    }
    void expect_fields_are(const ByteFile& file) {
        int n = 0;
        for (const auto& f : file_fields())
            EXPECT_EQ(bits(*f.value), bits_in(file, f.offset))
                << "field at offset " << f.offset << " (field " << ++n << ")";
    }
    // After a failed load the hero is outside, room and background are 0, and no sound was started
    // as a loop.
    void expect_no_start_in_a_house() {
        EXPECT_EQ(game::hero.inside, 0);
        EXPECT_EQ(game::room.x, 0);
        EXPECT_EQ(game::room.y, 0);
        EXPECT_EQ(game::screen.background, 0);
        for (const auto& e : backend.sounds) EXPECT_NE(e.kind, platform::SoundEvent::loop);
    }
};

// ---- Saving --------------------------------------------------------------------

TEST_F(SaveFileTest, SaveAtThePlantWritesTheGoldenFile) {
    const ByteFile golden = testing_support::hex_fixture("save_room_2_25.hex");
    ASSERT_EQ(golden.size(), 159u);
    set_golden_game();
    stand_on_plant();
    // house_items saves when the hero stands on the plant.
    game::house_items();
    EXPECT_EQ(read_bytes(save_name), golden);
    EXPECT_EQ(game::save.point, 2);
    EXPECT_EQ(game::save.savedThisVisit, 1);
    EXPECT_EQ(game::save.failedThisVisit, 0);
    EXPECT_TRUE(backend.error_boxes.empty());
    EXPECT_TRUE(backend.files_played().empty());
}

TEST_F(SaveFileTest, EachSaveHouseStoresItsOwnPoint) {
    for (int room_x : {2, 50}) {
        SCOPED_TRACE(room_x);
        SetUp();
        std::filesystem::remove(save_name);
        stand_on_plant(room_x);
        game::house_items();
        EXPECT_EQ(bits_in(read_bytes(save_name), 155), bits_of(room_x == 2 ? 2.0f : 1.0f));
    }
}

struct OldFileCase {
    const char* name;
    std::size_t size;
    std::uint8_t fill;
};

// A save must rewrite only field bytes and keep every other byte of an existing file. For example,
// a 10-byte file of 0xcd keeps bytes 0 to 2, gets golden bytes from 3 up, and has zeros at 151 to
// 154, which the file never had.
TEST_F(SaveFileTest, SaveChangesOnlyTheFieldsOfAnExistingFile) {
    const ByteFile golden = testing_support::hex_fixture("save_room_2_25.hex");
    ASSERT_EQ(golden.size(), 159u);
    const OldFileCase cases[] = {
        {"longer file", 200, 0xab},
        {"file of exactly 159 bytes", 159, 0x5a},
        {"shorter file", 10, 0xcd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const ByteFile old(c.size, c.fill);
        write_bytes(save_name, old);
        set_golden_game();
        stand_on_plant();
        game::house_items();
        const ByteFile now = read_bytes(save_name);
        ASSERT_EQ(now.size(), std::max<std::size_t>(c.size, 159));
        for (std::size_t i = 0; i < now.size(); ++i) {
            // Field bytes must equal the golden file; other bytes keep the old content, or are 0
            // where the old file was shorter.
            const std::uint8_t want = in_a_field(i) ? golden[i] : i < old.size() ? old[i] : 0;
            EXPECT_EQ(now[i], want) << "byte " << i;
        }
    }
}

TEST_F(SaveFileTest, OneSavePerVisit) {
    stand_on_plant();
    game::house_items();
    ASSERT_EQ(game::save.savedThisVisit, 1);
    // With the file removed, a second save in the same visit would create it again, so its absence
    // proves no save was made.
    std::filesystem::remove(save_name);
    game::inventory.stars = 5;
    game::house_items();
    EXPECT_FALSE(testing_support::file_exists(save_name));

    // Out of the house and back in: the plant saves again.
    game::hero.y = 151;
    game::house_interior();
    ASSERT_EQ(game::save.savedThisVisit, 0);
    stand_on_plant();
    game::house_items();
    EXPECT_EQ(bits_in(read_bytes(save_name), 143), bits_of(5.0f));
}

// The hero stands on the plant and on star 1 at once. The file must hold the stars stock 2 at
// offset 143 and star 1 still here at offset 3, while the game itself goes on with 3 stars.
TEST_F(SaveFileTest, SaveComesBeforeAStarTakenInTheSameFrame) {
    game::star[1] = {1, 2, 25};
    game::inventory.stars = 2;
    stand_on_plant();
    game::hero.x = 152;  // on the plant and on the star
    game::hero.y = 110;
    game::house_items();
    EXPECT_EQ(game::inventory.stars, 3);
    EXPECT_EQ(game::star[1].here, 0);
    const ByteFile file = read_bytes(save_name);
    EXPECT_EQ(bits_in(file, 143), bits_of(2.0f));
    EXPECT_EQ(bits_in(file, 3), bits_of(1.0f));

    game::reset_state();
    EXPECT_TRUE(game::load_game());
    EXPECT_EQ(game::inventory.stars, 2);
    EXPECT_EQ(game::star[1].here, 1);
}

// ---- Saving that fails -----------------------------------------------------------

struct FailedSaveCase {
    const char* name;
    std::function<void()> break_file;
    std::function<void()> mend_file;
    // True for the cases where a save file was there before the fault.
    bool old_file;  // a save file was there before and must be kept as it was
};

TEST_F(SaveFileTest, FailedSaveIsReportedOnceAndNotShownAsSaved) {
    // clang-format off
    const FailedSaveCase cases[] = {
        {"the name is taken by a folder",
         [] { std::filesystem::create_directory(save_name); },
         [] { std::filesystem::remove(save_name); }, false},
        {"the file can only be read",
         [] { platform::inject_file_fault(platform::FileCall::open_read_write, EACCES); },
         [] { platform::clear_file_faults(); }, true},
        {"the disk is full when the save is put down",
         [] { platform::inject_file_fault(platform::FileCall::write, ENOSPC); },
         [] { platform::clear_file_faults(); }, true},
        {"the new copy cannot replace the old file",
         [] { platform::inject_file_fault(platform::FileCall::rename, EIO); },
         [] { platform::clear_file_faults(); }, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // remove_all clears a folder as well as a file, since one case takes the name with a
        // folder.
        std::filesystem::remove_all(save_name);
        const ByteFile old(159, 0x77);
        if (c.old_file) write_bytes(save_name, old);
        c.break_file();

        stand_on_plant();
        game::house_items();
        // Each fault must give exactly one box, a saved flag left at 0 and the failed flag set. An
        // old file must stay whole, so the save may not damage it on the way.
        EXPECT_EQ(backend.error_boxes.size(), 1u) << "one box for the whole save";
        EXPECT_EQ(game::save.savedThisVisit, 0) << "a failed save is not shown as saved";
        EXPECT_EQ(game::save.failedThisVisit, 1);
        if (c.old_file) {
            EXPECT_EQ(read_bytes(save_name), old) << "the old save is kept whole";
        }

        // Standing on the plant raises no further box in this visit.
        game::house_items();
        game::house_items();
        EXPECT_EQ(backend.error_boxes.size(), 1u);

        // The next visit tries again, and with the file mended it saves.
        c.mend_file();
        // Moving to x 99 and running house_interior ends the visit, as the cleared failedThisVisit
        // shows. With the fault mended, the next plant save writes a full 159-byte file at point 2
        // and raises no new box.
        game::hero.x = 99;
        game::house_interior();
        EXPECT_EQ(game::save.failedThisVisit, 0);
        stand_on_plant();
        game::house_items();
        EXPECT_EQ(game::save.savedThisVisit, 1);
        EXPECT_EQ(read_bytes(save_name).size(), 159u);
        EXPECT_EQ(bits_in(read_bytes(save_name), 155), bits_of(2.0f));
        EXPECT_EQ(backend.error_boxes.size(), 1u);
    }
}

// ---- Loading ---------------------------------------------------------------------

struct SaveHouseCase {
    float point;
    int room_x;
};

// The file's save point picks the house: 1 loads into room 50 and 2 into room 2, both at row 25,
// with the hero at (150, 130), inside, on background 14. The load must play two sounds, the second
// a loop of the house handle, and leave the file byte for byte as it was.
TEST_F(SaveFileTest, LoadStartsInTheSaveHouseThatWroteTheFile) {
    const SaveHouseCase cases[] = {{1.0f, 50}, {2.0f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        SetUp();
        ByteFile file = testing_support::hex_fixture("save_room_2_25.hex");
        ASSERT_EQ(file.size(), 159u);
        put_bits(file, 155, bits_of(c.point));
        write_bytes(save_name, file);

        EXPECT_TRUE(game::load_game());
        expect_fields_are(file);
        EXPECT_EQ(game::room.x, c.room_x);
        EXPECT_EQ(game::room.y, 25);
        EXPECT_EQ(game::hero.x, 150);
        EXPECT_EQ(game::hero.y, 130);
        EXPECT_EQ(game::screen.background, 14);
        EXPECT_EQ(game::hero.inside, 1);
        EXPECT_EQ(game::hero.facing, 0) << "invisible until a move key";
        EXPECT_EQ(game::bombPickup[1].roll, 1);
        EXPECT_EQ(game::bombPickup[2].roll, 1);
        EXPECT_EQ(game::save.savedThisVisit, 0);
        ASSERT_EQ(backend.sounds.size(), 2u);  // the opening, then the loop
        EXPECT_EQ(backend.sounds[1].kind, platform::SoundEvent::loop);
        EXPECT_EQ(backend.sounds[1].handle, game::sounds.house);
        EXPECT_TRUE(backend.error_boxes.empty());
        EXPECT_EQ(read_bytes(save_name), file) << "a load writes nothing";
    }
}

TEST_F(SaveFileTest, SaveThenLoadGivesBackTheSameGame) {
    set_golden_game();
    // A negative stock must survive the round trip bit for bit.
    game::inventory.crosses = -4;  // stocks are kept as they are, whatever they are
    stand_on_plant(50);
    game::house_items();
    std::vector<std::uint32_t> saved;
    for (const auto& f : file_fields()) saved.push_back(bits(*f.value));

    game::reset_state();
    ASSERT_TRUE(game::load_game());
    std::vector<std::uint32_t> loaded;
    for (const auto& f : file_fields()) loaded.push_back(bits(*f.value));
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(game::room.x, 50);
}

struct DamagedCase {
    const char* name;
    std::function<void(ByteFile&)> damage;  // applied to the golden file
    bool no_file = false;
};

// None of these files must start the game in a house. The game must still hold every field as the
// bytes read, with missing bytes read as 0. For example, a 130-byte file ends inside the field at
// 127, whose last byte reads 0, and every later field reads 0.
TEST_F(SaveFileTest, DamagedOrMissingFileLeadsIntoANewGameWithWhatWasRead) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Makes a damage that writes value v as the save point at 155.
    auto point = [](float v) { return [v](ByteFile& f) { put_bits(f, 155, bits_of(v)); }; };
    // clang-format off
    const DamagedCase cases[] = {
        {"no file", nullptr, true},
        {"empty file", [](ByteFile& f) { f.clear(); }},
        {"cut in the middle of a field", [](ByteFile& f) { f.resize(130); }},
        {"cut before the save point", [](ByteFile& f) { f.resize(156); }},
        {"only the first unused bytes", [](ByteFile& f) { f.resize(3); }},
        {"save point 0", point(0.0f)},
        {"save point 3", point(3.0f)},
        {"save point 1.5", point(1.5f)},
        {"save point -1", point(-1.0f)},
        {"save point just above 1", point(std::nextafter(1.0f, 2.0f))},
        {"save point NaN", point(nan)},
        {"save point infinite", point(inf)},
        {"huge numbers everywhere",
         [](ByteFile& f) {
             // Offsets 3 to 147 in steps of 4 cover all 37 fields.
             for (int offset = 3; offset <= 147; offset += 4) put_bits(f, offset, bits_of(3.0e38f));
             put_bits(f, 155, bits_of(1.0e30f));
         }},
        {"NaN everywhere",
         [](ByteFile& f) {
             for (int offset = 3; offset <= 147; offset += 4) put_bits(f, offset, bits_of(nan));
             put_bits(f, 155, bits_of(nan));
         }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An empty ByteFile stands for the missing case, so a load that makes the file has to
        // leave it empty.
        std::filesystem::remove(save_name);
        ByteFile file;
        if (!c.no_file) {
            file = testing_support::hex_fixture("save_room_2_25.hex");
            ASSERT_EQ(file.size(), 159u);
            c.damage(file);
            write_bytes(save_name, file);
        }

        EXPECT_FALSE(game::load_game());
        expect_fields_are(file);
        expect_no_start_in_a_house();
        EXPECT_EQ(game::bombPickup[1].roll, 1);
        EXPECT_EQ(game::bombPickup[2].roll, 1);
        EXPECT_TRUE(backend.error_boxes.empty());
        ASSERT_TRUE(testing_support::file_exists(save_name)) << "a missing file is made empty";
        EXPECT_EQ(read_bytes(save_name), file) << "a load never changes the file";
    }
}

struct FailedLoadCase {
    const char* name;
    std::function<void()> break_file;
};

// Unlike damaged content, a file that cannot be opened or read raises exactly one error box and
// leaves the game fields as an empty file would.
TEST_F(SaveFileTest, FailedLoadIsReportedOnceAndLeadsIntoANewGame) {
    // clang-format off
    const FailedLoadCase cases[] = {
        {"the name is taken by a folder", [] { std::filesystem::create_directory(save_name); }},
        {"the file cannot be read",
         [] {
             write_bytes(save_name, testing_support::hex_fixture("save_room_2_25.hex"));
             platform::inject_file_fault(platform::FileCall::read, EIO);
         }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::filesystem::remove_all(save_name);
        c.break_file();
        EXPECT_FALSE(game::load_game());
        EXPECT_EQ(backend.error_boxes.size(), 1u) << "one box for the whole load";
        // An empty ByteFile expects every field to be 0, since bits_in reads past the end as zero.
        expect_fields_are({});
        expect_no_start_in_a_house();
        EXPECT_EQ(game::bombPickup[1].roll, 1);
        EXPECT_EQ(game::bombPickup[2].roll, 1);
    }
}

}  // namespace
