// The browser that the tests put first on PATH as "xdg-open". It reports what its process was
// started with, read before it does anything that could change it: the signal lines of its own
// status and the files its descriptors hold. A shell script cannot do that reliably: a shell that
// runs another program to read its status is reading itself in the middle of a fork, with every
// signal blocked for that moment.
//
// It writes beside the name it was started under (argv[0]): "<name>.signals", "<name>.descriptors",
// and last the arguments, one a line, into "opened" in the same folder, moved into place whole,
// so that once the arguments are there the rest is too.

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
    /** The lines of this process's status that name signals (SigQ, SigPnd, SigBlk, SigIgn, SigCgt). */
    std::string readSignalLines()
    {
        std::ifstream status ("/proc/self/status");
        std::string line, lines;

        while (std::getline (status, line))
            if (line.compare (0, 3, "Sig") == 0)
                lines += line + '\n';

        return lines;
    }

    /** What each descriptor of this process holds, one a line, without the one that reads them. */
    std::string readDescriptorTargets()
    {
        std::string targets;
        auto* folder = opendir ("/proc/self/fd");

        if (folder == nullptr)
            return targets;

        const auto listing = dirfd (folder);

        while (const auto* entry = readdir (folder))
        {
            if (entry->d_name[0] == '.' || std::atoi (entry->d_name) == listing)
                continue;

            char target[4096];
            const auto length = readlinkat (listing, entry->d_name, target, sizeof (target));

            if (length > 0)
                targets.append (target, (size_t) length) += '\n';
        }

        closedir (folder);
        return targets;
    }

    bool write (const std::string& path, const std::string& text)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool> (out.flush());
    }
}

int main (int argc, char** argv)
{
    const auto signalLines = readSignalLines();
    const auto descriptorTargets = readDescriptorTargets();

    const std::string name (argv[0]);
    const auto folder = name.substr (0, name.find_last_of ('/') + 1);
    std::string arguments;

    for (int i = 1; i < argc; ++i)
        arguments += std::string (argv[i]) + '\n';

    const auto part = folder + "opened.part";
    const auto written = write (name + ".signals", signalLines)
                      && write (name + ".descriptors", descriptorTargets)
                      && write (part, arguments)
                      && std::rename (part.c_str(), (folder + "opened").c_str()) == 0;
    return written ? 0 : 1;
}
