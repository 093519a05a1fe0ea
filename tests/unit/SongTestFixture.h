#pragma once

#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

/** A model root of its own, built under a temporary HOME, that counts the pushes of the current
    pattern to the host parameters. */
class SongModelTest : public testing::Test
{
protected:
    SongModelTest()
    {
        settings->onPatternChanged = [this]
        {
            // The host's parameter notifications must never run under the engine lock.
            EXPECT_FALSE (settings->engine.engineLock.isHeldByCurrentThread());
            ++patternChangedCalls;
        };
    }

    // Reads of the song hold the song lock, as every reader away from the audio thread does.
    Pattern& current() const              { const AppSettings::SongLock lock (*settings); return *settings->engine.getCurrentPattern(); }
    int currentIndex() const              { const AppSettings::SongLock lock (*settings); return settings->engine.getCurrentPatternIndex(); }
    Pattern& pattern (int index) const    { const AppSettings::SongLock lock (*settings); return *song.getPattern (index); }

    /** Patterns named "A", "B", ... with the given chain flags; the first becomes current. */
    void makePatterns (const std::vector<bool>& chained)
    {
        const AppSettings::SongEdit edit (*settings);
        char letter = 'A';

        // Each in the place of the pattern there, or after the last.
        for (size_t i = 0; i < chained.size(); ++i)
        {
            auto added = std::make_unique<Pattern> (song);
            added->reset (true);
            raw (*added).name = juce::String::charToString (letter++);
            raw (*added).chainAfterPreviousPattern = chained[i];
            song.setPattern ((int) i, std::move (added));
        }

        while (song.getNumPatterns() > (int) chained.size())
        {
            auto change = song.prepareRemoval (song.getNumPatterns() - 1);
            song.applyChange (change);
        }

        select (0);
    }

    /** Makes a change of the model under the song lock and the engine lock, as the editor and
        the host do; a changed current pattern reaches the host parameters once it returns. */
    template <typename Change>
    decltype (auto) underLock (Change&& change)
    {
        const AppSettings::SongEdit edit (*settings);
        return change();
    }

    /** Removes the pattern at the index as the song's commands do: the new list made under the
        song lock, swapped in under the engine lock. */
    std::unique_ptr<Pattern> removePattern (int index)
    {
        const AppSettings::SongLock songLock (*settings);
        auto change = song.prepareRemoval (index);
        const AppSettings::SongEdit lock (*settings);
        return song.applyChange (change);
    }

    void select (int index)
    {
        const AppSettings::SongEdit lock (*settings);
        settings->engine.setCurrentPatternIndex (index, true);
    }

    juce::StringArray patternNames() const
    {
        const AppSettings::SongLock lock (*settings);
        juce::StringArray names;

        for (auto* p : song.getPatterns())
            names.add (p->getName());

        return names;
    }

    ScopedTemporaryHome home;
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>();
    Song& song = settings->song;
    int patternChangedCalls = 0;
};
