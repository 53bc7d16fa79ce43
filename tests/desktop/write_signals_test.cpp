// Writes that would end the program by a signal: a standard error whose
// reader has gone. With the program's start-up handling of the signals, the
// error box's text fallback returns and the program goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "dialog.h"
#include "process_signals.h"
#include "support/child.h"

namespace platform::desktop {
namespace {

TEST(WriteSignals, ErrorBoxTextToAStandardErrorNobodyReadsReturns) {
    const auto status = testing_support::status_of_child([] {
        platform::ignore_write_signals();
        int ends[2];
        if (::pipe(ends) != 0) return 10;
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        ::unsetenv("DISPLAY");  // the box's text on standard error, then on
        const bool goes_on =
            ask_continue_box("Unhandled Error #75 moorkeep", "Line 1 in main module\nContinue?");
        return goes_on ? 0 : 11;
    });
    ASSERT_TRUE(status);
    ASSERT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "10: no pipe, 11: the box answered no";
}

}  // namespace
}  // namespace platform::desktop
