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

// A launcher that ignores SIGCHLD (then waitpid fails with ECHILD and the
// box's answer is lost) and blocks signals, and one that ignores SIGHUP on
// purpose (nohup): after the start-up, a child's status is there to take,
// nothing is blocked, and SIGHUP stays ignored.
TEST(InheritedSignals, SigchldIsDefaultNothingBlockedNohupKept) {
    const auto status = testing_support::status_of_child([] {
        ::signal(SIGCHLD, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        sigset_t some;
        sigemptyset(&some);
        sigaddset(&some, SIGTERM);
        sigaddset(&some, SIGCHLD);
        sigaddset(&some, SIGALRM);
        ::sigprocmask(SIG_BLOCK, &some, nullptr);
        platform::reset_inherited_signals();

        const pid_t child = ::fork();
        if (child == 0) ::_exit(7);
        int child_status = 0;
        if (::waitpid(child, &child_status, 0) != child) return 10;
        if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 7) return 11;
        sigset_t blocked;
        ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
        for (int s = 1; s < NSIG; ++s)
            if (sigismember(&blocked, s) == 1) return 12;
        struct sigaction hup {};
        ::sigaction(SIGHUP, nullptr, &hup);
        if (hup.sa_handler != SIG_IGN) return 13;
        return 0;
    });
    ASSERT_TRUE(status);
    ASSERT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0)
        << "10: the child's status was lost; 11: not its status; 12: a signal still blocked; "
           "13: SIGHUP no longer ignored";
}

}  // namespace
}  // namespace platform::desktop
