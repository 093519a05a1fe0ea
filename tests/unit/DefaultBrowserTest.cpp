#include "editor/DefaultBrowser.h"
#include "unit/MessageLoopWaits.h"
#include "unit/StubBrowser.h"
#include "unit/ThreadWaits.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The browser starts as a fresh program: the signals the host ignores or blocks and the files it
// holds open stay with the host. Checked on what a stand-in browser finds in its own process,
// on this kernel and on one without close_range (before Linux 5.9), which a filter stands for.

namespace
{
    /** What a host does around the launch while this lives: it ignores SIGPIPE, its thread
        blocks SIGUSR2, and it holds a file open at the lowest free descriptor and at the highest
        one its limit allows. */
    struct HostLikeProcess
    {
        explicit HostLikeProcess (const juce::File& held)
        {
            previousPipeAction = signal (SIGPIPE, SIG_IGN);
            sigset_t blocked;
            sigemptyset (&blocked);
            sigaddset (&blocked, SIGUSR2);
            pthread_sigmask (SIG_BLOCK, &blocked, &previousMask);

            rlimit limit {};
            getrlimit (RLIMIT_NOFILE, &limit);
            low = open (held.getFullPathName().toRawUTF8(), O_RDONLY);
            high = fcntl (low, F_DUPFD, (int) limit.rlim_cur - 1);
        }

        ~HostLikeProcess()
        {
            close (high);
            close (low);
            pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
            signal (SIGPIPE, previousPipeAction);
        }

        sighandler_t previousPipeAction;
        sigset_t previousMask;
        int low = -1, high = -1;
    };

    /** The launch in a child process whose kernel answers close_range as one without it does;
        true when the launcher reports a start. */
    bool openWithoutCloseRange (const juce::URL& address)
    {
        const auto child = fork();

        if (child == 0)
        {
            sock_filter rules[] = {
                BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
                BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
                BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
                BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            const sock_fprog filter { (unsigned short) std::size (rules), rules };

            if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
                _exit (2);

            _exit (openInDefaultBrowser (address) ? 0 : 1);
        }

        if (child < 0)
            return false;

        // A launch that hangs fails here, at the deadline, not when the test runner gives up.
        int status = 0;

        if (! waitUntil ([&] { return waitpid (child, &status, WNOHANG) == child; }))
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return false;
        }

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
}

TEST (DefaultBrowser, theBrowserKeepsNoIgnoredOrBlockedSignalAndNoDescriptorOfTheHost)
{
    struct Case
    {
        const char* name;
        bool (*open) (const juce::URL&);
    };

    const Case cases[] = {
        { "this kernel", openInDefaultBrowser },
        { "a kernel without close_range", openWithoutCloseRange },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StubBrowser browser;
        const auto held = browser.folder.getChildFile ("held by the host");
        ASSERT_TRUE (held.create());
        const juce::URL address ("https://service.test/manuals/zelk");

        {
            const HostLikeProcess host (held);
            ASSERT_GE (host.high, 0);
            ASSERT_TRUE (c.open (address));
        }

        ASSERT_TRUE (pumpUntil ([&] { return browser.arguments().size() > 0; }));
        EXPECT_EQ (browser.arguments(), juce::StringArray (address.toString (true)));
        EXPECT_EQ (browser.signalMask ("SigIgn"), "0000000000000000");
        EXPECT_EQ (browser.signalMask ("SigBlk"), "0000000000000000");
        EXPECT_FALSE (browser.descriptorTargets().contains (held.getFullPathName()))
            << browser.descriptorTargets().joinIntoString (", ");
    }
}
