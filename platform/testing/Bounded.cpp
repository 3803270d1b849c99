/*
 * Forks a child for the work and polls it until it ends or the limit passes; only its exit status
 * comes back, so memory the work changes stays changed in the child alone.
 */
#include "platform/testing/Bounded.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace platform::testing {

::testing::AssertionResult childExitsWithin(pid_t pid, std::chrono::milliseconds limit) {
    // A failed fork arrives here as -1. Zero and negative ids would make waitpid and kill address
    // groups of processes.
    if (pid <= 0)
        return ::testing::AssertionFailure() << "no child process";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return ::testing::AssertionFailure() << "waitpid failed";
        // Tested after waitpid, so a child that has already ended counts even with a zero limit.
        // The blocking waitpid after SIGKILL reaps the child.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return ::testing::AssertionFailure()
                   << "child " << pid << " still running after " << limit.count() << " ms";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ::testing::AssertionSuccess();
    if (WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "child ended by signal " << WTERMSIG(status);
    return ::testing::AssertionFailure() << "child exited with " << WEXITSTATUS(status);
}

::testing::AssertionResult runsInChildWithin(std::chrono::milliseconds limit,
                                             const std::function<bool()>& work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // Stays false when work throws, giving status 1.
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return childExitsWithin(pid, limit);
}

}  // namespace platform::testing
