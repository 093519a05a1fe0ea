#include "core/plugin/PrivateTempFolder.h"
#include <sys/stat.h>
#include <unistd.h>
#include <string>

bool PrivateTempFolder::isPrivateFolder (const juce::File& folder)
{
    struct stat info {};

    // lstat, so that a symbolic link is judged as the link, never as the folder it points to.
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISDIR (info.st_mode)
        && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) == S_IRWXU;
}

juce::File PrivateTempFolder::get (const juce::String& prefix)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto folder = temp.getChildFile (prefix + "-" + juce::String ((juce::int64) ::geteuid()));

    // An existing entry makes this fail; whatever is there is judged below.
    ::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU);

    if (isPrivateFolder (folder))
        return folder;

    // mkdtemp makes a new folder with mode 0700 under a name nobody could have guessed.
    auto pattern = (folder.getFullPathName() + "-XXXXXX").toStdString();

    if (::mkdtemp (pattern.data()) != nullptr)
    {
        const juce::File fresh { juce::String (pattern) };

        if (isPrivateFolder (fresh))
            return fresh;
    }

    return {};
}
