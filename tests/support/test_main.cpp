// The main of every test program. ctest reads the list of tests before its
// `build` test brings the programs up to date, so a test removed or renamed
// by the edit is still run once by its old name: GoogleTest's own main then
// runs nothing and passes. Here a filter that matched no test fails, and
// says which. Before the tests, what dead test programs left in the
// temporary folder goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "left_behind.h"

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "the test program";
    ::testing::InitGoogleTest(&argc, argv);
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool listing = GTEST_FLAG_GET(list_tests);
    if (!listing) testing_support::remove_all_left_behind();
    const int result = RUN_ALL_TESTS();
    if (result == 0 && !listing && filter != "*" &&
        ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        const std::string name = program.substr(program.find_last_of('/') + 1);
        std::fprintf(stderr,
                     "%s: no such test in %s: removed or renamed? the next ctest run reads the "
                     "list again\n",
                     filter.c_str(), name.c_str());
        return 1;
    }
    return result;
}
