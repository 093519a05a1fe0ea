#pragma once

#include "TestSupport.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <ostream>

/** A host transport that plays from the start at a fixed tempo; whoever processes the blocks
    advances samplesPlayed after each one. */
class PlayingHost : public juce::AudioPlayHead
{
public:
    explicit PlayingHost (double tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        auto info = playingAt ((double) samplesPlayed / sampleRate * bpm / 60.0, bpm);
        info.setTimeInSamples (samplesPlayed);
        return info;
    }

    double bpm;
    double sampleRate = 48000.0;
    juce::int64 samplesPlayed = 0;
};

/** How hard a player works the engine: the host tempo, the notes held and how much of the
    current pattern is filled. */
struct Workload
{
    const char* name;
    double bpm;
    float speed;
    int heldNotes;
    int columns;
    int repeat;
    bool ccOnEveryRow;
    int shuffle;
};

/** Test names and failure messages show a workload by its name. */
inline void PrintTo (const Workload& w, std::ostream* os)
{
    *os << w.name;
}

namespace Workloads
{
    /** Nothing held. */
    inline constexpr Workload idle { "idle", 120.0, 1.0f, 0, 0, 1, false, 0 };
    /** A three-note chord through the 16 steps at 120 bpm. */
    inline constexpr Workload chord { "chord", 120.0, 1.0f, 3, 3, 1, false, 0 };
    /** Eight notes, all eight columns, three note-ons a row, a controller value on every row,
        double speed at 300 bpm, shuffled. */
    inline constexpr Workload heavy { "heavy", 300.0, 2.0f, 8, 8, 3, true, 40 };
}

/** Fills the current pattern's rows for the workload: the columns cycle through the held notes,
    every column but the first an octave up, long and short gates in turn. */
inline void shapeCurrentPattern (AppSettings& model, const Workload& w)
{
    auto& song = model.song;
    const AppSettings::SongEdit edit (model);
    song.speed = w.speed;
    song.globalShuffle = w.shuffle;
    auto& pattern = *model.engine.getCurrentPattern();
    raw (pattern).shuffle = w.shuffle;

    for (int r = 0; r < Pattern::numRows; ++r)
    {
        auto& row = *pattern.getRow (r);
        raw (row).repeat = w.repeat;
        raw (row).gate = r % 3 == 0 ? 150 : 60;

        for (int c = 0; c < w.columns; ++c)
        {
            raw (row.getCell (c)).note = (r + c) % juce::jmax (1, w.heldNotes) + 1;
            raw (row.getCell (c)).trans = c == 0 ? 0 : 12;
        }

        if (w.ccOnEveryRow)
            raw (row).ccEvents.add ({ 74, (r * 8) & 127 });
    }
}

/** The workload's held notes, a fourth apart from C2. */
inline int heldNoteNumber (int index)
{
    return 48 + 5 * index;
}

/** The note-ons of the workload's held notes. */
inline void addHeldNoteOns (juce::MidiBuffer& midi, const Workload& w)
{
    for (int n = 0; n < w.heldNotes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, heldNoteNumber (n), (juce::uint8) 100), n);
}

/** The note-offs of the workload's held notes. */
inline void addHeldNoteOffs (juce::MidiBuffer& midi, const Workload& w)
{
    for (int n = 0; n < w.heldNotes; ++n)
        midi.addEvent (juce::MidiMessage::noteOff (1, heldNoteNumber (n)), n);
}

/** A large live set: `count` patterns with every row and column filled (all eight note cells,
    velocity, gate, start offset, repeat and a controller value in each row) and 16 triggers
    with chords, each selecting a pattern. */
inline void makeFullSong (AppSettings& model, int count)
{
    auto& song = model.song;
    const AppSettings::SongEdit lock (model);

    while (song.getNumPatterns() < count)
    {
        auto added = std::make_unique<Pattern> (song);
        added->reset (true);
        song.setPattern (song.getNumPatterns(), std::move (added));
    }

    for (int p = 0; p < count; ++p)
    {
        auto& pattern = *song.getPattern (p);
        raw (pattern).name = "Full " + juce::String (p);
        raw (pattern).lastCC = 74;

        for (int r = 0; r < Pattern::numRows; ++r)
        {
            auto& row = *pattern.getRow (r);
            const auto values = raw (row);
            values.vel = 1 + (p + r) % 127;
            values.gate = 1 + (p * 7 + r) % 300;
            values.startOffset = r % 40;
            values.repeat = 1 + r % 3;
            values.ccEvents.add ({ 74, (p + r) & 127 });

            for (int c = 0; c < PatternRow::numColumns; ++c)
            {
                raw (row.getCell (c)).note = 1 + (r + c) % 8;
                raw (row.getCell (c)).trans = c % 3 == 0 ? 0 : 12 - c;
            }
        }
    }

    while (song.getNumTriggers() > 0)
        song.removeTriggerAt (0);

    for (int t = 0; t < 16; ++t)
    {
        song.appendTrigger (std::make_unique<Trigger> (song));
        auto* trigger = song.getTrigger (t);
        trigger->setNote (36 + t);
        trigger->setPatternByIndex (t * count / 16);
        trigger->setHeldNotes ({ 60 + t, 64 + t, 67 + t });
    }
}
