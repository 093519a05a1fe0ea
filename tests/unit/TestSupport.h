#pragma once

#include "ModelTestAccess.h"
#include "ScopedTemporaryFolder.h"
#include "core/plugin/AppSettings.h"
#include <ostream>
#include <vector>

/** Points HOME at a fresh temporary folder while it lives, so that the settings file of the
    model under test is private to the test, and starts the process-wide settings-file time
    afresh. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()     { AppSettings::processSettingsFileTime = 0; }
    ~ScopedTemporaryHome()    { AppSettings::processSettingsFileTime = 0; }

    /** Where the settings file lives for the instances built while this object lives. */
    juce::File getSettingsFile() const    { return home.get().getChildFile (".Zelk").getChildFile ("Zelk."); }

private:
    ScopedTemporaryFolder home { "HOME" };

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};

/** The current pattern, looked up under the song lock as every reader away from the audio thread
    looks it up. The test's thread is the song's only writer, so the pattern stays valid until the
    test itself changes the song. */
inline Pattern& currentPatternOf (AppSettings& settings)
{
    const AppSettings::SongLock lock (settings);
    return *settings.engine.getCurrentPattern();
}

/** The current pattern's position, read under the song lock. */
inline int currentPatternIndexOf (AppSettings& settings)
{
    const AppSettings::SongLock lock (settings);
    return settings.engine.getCurrentPatternIndex();
}

/** What a host reports while its transport plays at the tempo from the musical position. */
inline juce::AudioPlayHead::PositionInfo playingAt (double ppq, double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setPpqPosition (ppq);
    info.setBpm (bpm);
    return info;
}

/** What a host reports while its transport stands still: a tempo and nothing else. */
inline juce::AudioPlayHead::PositionInfo stoppedWithTempo (double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    return info;
}

/** A message's bytes, as numbers that compare and print. */
inline std::vector<int> bytesOf (const juce::MidiMessage& message)
{
    return std::vector<int> (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

/** Bytes in a failure message: "[90 3c 64 ]". */
inline void printBytes (const std::vector<int>& bytes, std::ostream* os)
{
    *os << "[" << std::hex;

    for (auto b : bytes)
        *os << b << " ";

    *os << std::dec << "]";
}

/** Only the events whose first byte is of one kind of channel message (0x80, 0x90, 0xb0). */
template <typename Event>
std::vector<Event> only (const std::vector<Event>& events, int status)
{
    std::vector<Event> matching;

    for (const auto& e : events)
        if ((e.bytes[0] & 0xf0) == status)
            matching.push_back (e);

    return matching;
}
