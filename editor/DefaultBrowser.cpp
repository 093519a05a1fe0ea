#include "editor/DefaultBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <string>
 #include <sys/stat.h>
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

    /** Starts the program with the one argument in a grandchild, so that neither a running
        browser nor an ended one is ever a child of the host. */
    bool startDetached (const std::string& program, const std::string& argument)
    {
        // Made before the fork: the child of a process with threads may only make calls that
        // are safe in a signal handler.
        char* const arguments[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

        const auto child = fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
            setsid();
            const auto grandchild = fork();

            if (grandchild == 0)
            {
                // The browser holds none of the host's files, sockets or devices, and takes no
                // signal mask of the host's thread with it.
                close_range (3, ~0U, 0);
                sigset_t none;
                sigemptyset (&none);
                sigprocmask (SIG_SETMASK, &none, nullptr);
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
