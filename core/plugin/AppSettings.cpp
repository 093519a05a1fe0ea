#include "core/plugin/AppSettings.h"
#include <utility>

AppSettings::AppSettings()
{
    pendingOutput.reserve (pendingOutputCapacity);

    // The song's first pattern; onPatternChanged is still empty, so no parameter is touched.
    {
        const ModelLock lock (*this);
        engine.setCurrentPatternIndex (0, true);
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "Zelk";
    options.filenameSuffix = "";
    options.folderName = "";
    options.osxLibrarySubFolder = "Application Support/Zelk";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    properties.setStorageParameters (options);

    load (false);
}

AppSettings::~AppSettings() = default;

juce::String AppSettings::getMidiNoteName (int note, const juce::String& fallback) const
{
    if (note == -1)
        return fallback;

    if (! juce::isPositiveAndBelow (note, 128))
        return {};

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The settings file may hold any octave number for middle C: the sum is taken in 64 bits,
    // where none overflows.
    return juce::String (names[note % 12]) + juce::String ((juce::int64) (note / 12) + middleC - 5);
}

juce::String AppSettings::getNoteListText (const juce::Array<int>& notes) const
{
    juce::String text;

    for (auto note : notes)
        text << " " << (note == -1 ? juce::String ("-") : getMidiNoteName (note, {}));

    return text.trim().trimCharactersAtEnd (" -");
}

juce::String AppSettings::getSavedNotesText (const std::vector<int>& notes) const
{
    juce::String names;

    for (auto note : notes)
        names << " " << (note == -1 ? juce::String ("-") : getMidiNoteName (note, {}));

    names = names.trim();
    return names.isEmpty() ? names : "[ " + names + " ]";
}

void AppSettings::setWindowSize (int width, int height) noexcept
{
    windowWidth = width;
    windowHeight = height;
}

juce::Point<int> AppSettings::getWindowSize() const noexcept
{
    return { windowWidth, windowHeight };
}

bool AppSettings::hasWindowSize() const noexcept
{
    return windowWidth >= 0 && windowHeight >= 0;
}

juce::URL AppSettings::getUpdateCheckUrl() const
{
    return juce::URL (serviceBaseUrl + "/license/checkforupdate/" + productId + "?currentVersion=" + version);
}

juce::URL AppSettings::getDownloadPageUrl() const
{
    return juce::URL (serviceBaseUrl + "/zelk/#download");
}

juce::URL AppSettings::getManualPageUrl() const
{
    return juce::URL (serviceBaseUrl + "/manuals/zelk");
}

bool AppSettings::isStandalone() noexcept
{
    return false;
}

bool AppSettings::isArpRunning() const noexcept
{
    return engine.isArpRunning();
}

AppSettings::SongLock::SongLock (AppSettings& owner) noexcept : settings (owner)
{
   #if JUCE_DEBUG
    // The song lock comes first: a thread that took it under the engine lock could wait for a
    // reader that waits for the engine lock.
    if (settings.engine.engineLock.isHeldByCurrentThread() && ! settings.songLock.isHeldByCurrentThread())
        CheckedLock::stop ("AppSettings::SongLock", "was taken while holding the", "engine lock");
   #endif

    settings.songLock.enter();
}

AppSettings::SongLock::~SongLock()
{
    auto& lock = settings.songLock;
    const auto push = lock.isHeldOnceByCurrentThread() && ! settings.engine.engineLock.isHeldByCurrentThread()
                   && std::exchange (settings.songLockPushOwed, false);
    lock.exit();

    if (push)
        settings.patternChanged();
}

AppSettings::ModelLock::ModelLock (AppSettings& owner) noexcept : settings (owner)
{
    settings.engine.engineLock.enter();
}

AppSettings::ModelLock::~ModelLock()
{
    // The outermost holder takes the deferred change while it still holds the lock, so that the
    // change is pushed by the thread that made it: once the lock is free, the next holder could
    // be the audio thread, which must not push the message thread's changes to the host.
    auto& lock = settings.engine.engineLock;
    const auto push = lock.isHeldOnceByCurrentThread() && settings.patternChangePending.exchange (false);
    lock.exit();

    if (push)
        settings.patternChanged();
}

void AppSettings::patternChanged()
{
    if (engine.engineLock.isHeldByCurrentThread())
        patternChangePending = true;
    else if (songLock.isHeldByCurrentThread())
        songLockPushOwed = true;
    else if (onPatternChanged)
        onPatternChanged();
}

void AppSettings::expectSongAndEngineLocks (const char* change) const noexcept
{
   #if JUCE_DEBUG
    songLock.expectHeld (change);
    engine.engineLock.expectHeld (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void AppSettings::expectSongOrEngineLock (const char* reader) const noexcept
{
   #if JUCE_DEBUG
    if (! mayReadSong())
        CheckedLock::stop (reader, "read the live song without holding the", "song lock");
   #else
    juce::ignoreUnused (reader);
   #endif
}

void AppSettings::expectSongLock (const char* reader) const noexcept
{
   #if JUCE_DEBUG
    if (! songLock.isHeldByCurrentThread())
        CheckedLock::stop (reader, "read the live song without holding the", "song lock");
   #else
    juce::ignoreUnused (reader);
   #endif
}

bool AppSettings::mayReadSong() const noexcept
{
    return songLock.isHeldByCurrentThread() || engine.engineLock.isHeldByCurrentThread();
}

bool AppSettings::mayChangeSong() const noexcept
{
    return songLock.isHeldByCurrentThread() && engine.engineLock.isHeldByCurrentThread();
}

void AppSettings::announcePatternChange()
{
    patternChanged();
    uiSync.raiseAllChangeFlags();
    uiSync.raise (UiSync::currentPatternChanged);
    uiSync.raise (UiSync::patternListChanged);
}
