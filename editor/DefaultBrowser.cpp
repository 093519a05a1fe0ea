#include "editor/DefaultBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <string>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>

namespace
{
    /** In the order tried: the desktop's opener first, then browsers that take an address. */
    const char* const openers[] = { "xdg-open", "x-www-browser", "firefox", "chromium", "google-chrome" };

    bool isProgram (const std::string& path)
    {
        struct stat info {};
        return stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (path.c_str(), X_OK) == 0;
    }

    /** The first opener found in a folder of PATH, or nothing. */
    std::string findOpener()
    {
        const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});

        for (const auto* name : openers)
            for (const auto& folder : folders)
                if (folder.startsWithChar ('/'))
                    if (const auto path = folder.toStdString() + "/" + name; isProgram (path))
                        return path;

        return {};
    }

    /** Closes every descriptor from 3 up, so the browser holds none of the host's files,
        sockets or devices: at once where the kernel has close_range (Linux 5.9 on), asked
        directly so that a C library without it does not matter, else one by one below the
        limit, which was read before the fork. Nothing but the two system calls: this runs
        between fork and exec. */
    void closeHostDescriptors (long limit)
    {
       #ifdef SYS_close_range
        if (syscall (SYS_close_range, 3U, ~0U, 0U) == 0)
            return;
       #endif

        for (long descriptor = 3; descriptor < limit; ++descriptor)
            close ((int) descriptor);
    }

    /** Every signal back to its default action and none blocked: a signal the host ignores
        (SIGPIPE, as many hosts do) would stay ignored through the exec. Only calls that are safe
        in a signal handler: this runs between fork and exec. */
    void restoreDefaultSignals()
    {
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;

        // SIGKILL, SIGSTOP and the C library's own signals refuse; they are never ignored.
        for (int number = 1; number < NSIG; ++number)
            sigaction (number, &defaultAction, nullptr);

        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);
    }

    /** Starts the program with the one argument in a grandchild, so that neither a running
        browser nor an ended one is ever a child of the host. */
    bool startDetached (const std::string& program, const std::string& argument)
    {
        // Made before the fork: the child of a process with threads may only make calls that
        // are safe in a signal handler.
        char* const arguments[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };
        const auto descriptorLimit = sysconf (_SC_OPEN_MAX);

        const auto child = fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
            setsid();
            const auto grandchild = fork();

            if (grandchild == 0)
            {
                closeHostDescriptors (descriptorLimit);
                restoreDefaultSignals();
                execve (arguments[0], arguments, environ);
                _exit (127);
            }

            _exit (grandchild > 0 ? 0 : 1);
        }

        int status = 0;

        while (waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                return errno == ECHILD;   // a host that ignores its children's ends reaps them itself

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
}

bool openInDefaultBrowser (const juce::URL& address)
{
    const auto text = address.toString (true);

    if (! text.startsWithIgnoreCase ("http://") && ! text.startsWithIgnoreCase ("https://"))
        return false;

    const auto opener = findOpener();
    return ! opener.empty() && startDetached (opener, text.toStdString());
}

#else

bool openInDefaultBrowser (const juce::URL& address)
{
    const auto text = address.toString (true);
    return (text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://")) && address.launchInDefaultBrowser();
}

#endif
