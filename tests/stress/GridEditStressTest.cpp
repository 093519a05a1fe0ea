// Every grid command and undo while the host plays a chain of three patterns that switches the
// current pattern every few blocks on the audio thread. Under ThreadSanitizer an unguarded access
// between the two threads is reported; in every build a command that snapshots one pattern and
// edits another fails the test. Then "t" again and again while the audio thread refills the last
// pressed chord in place: the progression must take one whole chord, copied under the lock.

#include "unit/TestSupport.h"
#include "unit/ThreadWaits.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "ui/PatternComponent.h"
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockSize = 128;
    constexpr int rounds = 240;
    constexpr int chainLength = 3;

    /** Three patterns of two steps each, the second and third chained after the first, with
        something in every cell. Every pattern keeps its own settings, so the
        parameter push of a chain step writes back into a pattern only what it already holds. */
    void makeChain (AppSettings& model)
    {
        const AppSettings::SongEdit lock (model);
        auto& song = model.song;
        song.globalPatternSettings = false;

        while (song.getNumPatterns() < chainLength)
        {
            auto added = std::make_unique<Pattern> (song);
            added->reset (true);
            song.setPattern (song.getNumPatterns(), std::move (added));
        }

        for (int p = 0; p < chainLength; ++p)
        {
            auto& pattern = *song.getPattern (p);
            pattern.rename ("Chain " + juce::String (p));
            pattern.setSteps (2);
            pattern.setChainAfterPrevious (p > 0);
            pattern.setLastCc (74);

            for (int r = 0; r < Pattern::numRows; ++r)
            {
                auto& row = *pattern.getRow (r);

                for (int c = 0; c < PatternRow::numColumns; ++c)
                    row.getCell (c).setFromText (juce::String (1 + (r + c + p) % 4) + "+" + juce::String (c + p));

                row.setGate (50 + 10 * r);
                row.setVelocity (20 + 5 * r + p);
                row.setStartOffset (r % 2 == 0 ? 2 * r : 0);
                row.setRepeat (1 + r % 3);
                row.setCcValue (74, 8 * r);
            }
        }
    }

    /** Plays blocks holding a chord from the first block on, counting them in blocksPlayed,
        until the editing is done. */
    void play (ZelkAudioProcessor& processor, PlayingHost& host, std::atomic<int>& blocksPlayed,
               const std::atomic<bool>& editingDone)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (int block = 0; ! editingDone.load(); ++block)
        {
            midi.clear();

            if (block == 0)
                addHeldNoteOns (midi, Workloads::chord);

            processor.processBlock (audio, midi);
            host.samplesPlayed += blockSize;
            blocksPlayed = block + 1;
        }
    }

    /** A grid command's key, and whether the command records an undo snapshot whatever the
        pattern holds and whichever pattern is current. The others record one only when they
        change something (a digit), when the history allows (undo), or never (copy, redo). */
    struct Command
    {
        juce::KeyPress key;
        bool alwaysSnapshots;
    };

    /** The keys of every grid command, undo and redo among them. */
    const Command commands[] = {
        { { '3', {}, '3' }, false },
        { { '0', {}, '0' }, false },
        { { 'z', juce::ModifierKeys::ctrlModifier, 0x1a }, false },
        { { 'y', juce::ModifierKeys::ctrlModifier, 0x19 }, false },
        { { 'c', juce::ModifierKeys::ctrlModifier, 0x03 }, false },
        { { 'v', juce::ModifierKeys::ctrlModifier, 0x16 }, true },
        { { 'x', juce::ModifierKeys::ctrlModifier, 0x18 }, true },
        { { 'd', {}, 'd' }, true },
        { { 'e', {}, 'e' }, true },
        { { 'f', {}, 'f' }, true },
        { { 'g', {}, 'g' }, false },
        { { 'l', {}, 'l' }, true },
        { { 'r', {}, 'r' }, false },
        { { 't', {}, 't' }, false },
        { { juce::KeyPress::insertKey, {}, 0 }, true },
        { { juce::KeyPress::backspaceKey, juce::ModifierKeys::ctrlModifier, 0 }, true },
        { { juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0 }, true },
        { { juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0 }, true },
        { { juce::KeyPress::deleteKey, {}, 0 }, true },
        { { '+', juce::ModifierKeys::shiftModifier, '+' }, true },
        { { '-', {}, '-' }, true },
        { { '+', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), '+' }, true },
        { { '+', juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier), '+' }, true },
        { { '-', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier), '-' }, true },
    };

    /** Each pattern's document by id, and the newest undo snapshot: what a command may change. */
    struct SongPicture
    {
        std::map<juce::String, juce::String> patterns;
        const Pattern* newestSnapshot = nullptr;
    };

    /** The pattern's document without its place in the chain, which an undo snapshot, a copy,
        never holds. */
    juce::String documentOf (const Pattern& pattern)
    {
        auto xml = pattern.createXml();
        xml->removeAttribute ("chainAfterPreviousPattern");
        return xml->toString();
    }

    SongPicture takePicture (AppSettings& model)
    {
        const AppSettings::SongLock lock (model);
        SongPicture picture;

        for (const auto* pattern : model.song.getPatterns())
            picture.patterns[pattern->getId()] = documentOf (*pattern);

        picture.newestSnapshot = model.song.undoHistory.getLast();
        return picture;
    }
}

TEST (GridEditStress, everyCommandWhileAChainPlaysSnapshotsThePatternItEditsAndNoOther)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    makeChain (model);

    // The grid without an editor or a display: keys go straight to the table, as the menu sends them.
    PatternComponent page (&model);
    auto& table = page.table;
    auto& source = page.source;

    PlayingHost host (300.0);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    std::atomic<bool> editingDone { false };
    std::atomic<int> blocksPlayed { 0 };
    std::thread audioThread ([&] { play (processor, host, blocksPlayed, editingDone); });

    for (int round = 0; round < rounds; ++round)
    {
        // A whole block between two commands, however the scheduler shares out the cores: over
        // the rounds the chain moves on many times (a pattern of two steps lasts under 40 blocks).
        const auto played = waitForAWholeRound (blocksPlayed);
        EXPECT_TRUE (played) << "no block was played before round " << round;

        if (! played)
            break;

        const auto& command = commands[(size_t) round % std::size (commands)];
        const auto& key = command.key;

        // Digits go to note cells: in a value cell they would open the cell editor, which cannot
        // take the focus off the screen.
        const auto digit = key.getKeyCode() >= '0' && key.getKeyCode() <= '9';
        const auto column = 2 + (round + round / (int) std::size (commands)) % (digit ? 8 : 12);
        const auto row = (round * 7) % Pattern::numRows;
        source.selectRange (column, row, column - round % 3, (row + round % 5) % Pattern::numRows);

        const auto before = takePicture (model);
        table.keyPressed (key);
        const auto after = takePicture (model);

        ASSERT_EQ (after.patterns.size(), before.patterns.size());

        // A command that records a snapshot whatever the pattern holds has recorded one, so
        // most rounds reach the checks below, whichever pattern the audio thread made current.
        if (command.alwaysSnapshots)
        {
            EXPECT_NE (after.newestSnapshot, before.newestSnapshot) << key.getTextDescription() << " in round " << round;
        }

        if (after.newestSnapshot == before.newestSnapshot)
            continue;

        const AppSettings::SongLock lock (model);
        const auto& edited = after.newestSnapshot->getId();

        // The snapshot is the edited pattern as it stood, and no other pattern changed.
        EXPECT_EQ (documentOf (*after.newestSnapshot), before.patterns.at (edited)) << "round " << round;

        for (const auto& [id, document] : after.patterns)
        {
            if (id != edited)
            {
                EXPECT_EQ (document, before.patterns.at (id)) << "round " << round;
            }
        }
    }

    editingDone = true;
    audioThread.join();
    processor.setPlayHead (nullptr);
}

//==============================================================================
namespace
{
    /** The fourth note that comes and goes over the chord, so that the audio thread refills the
        last pressed chord in place again and again. */
    const int passingNote = heldNoteNumber (7);
    constexpr int blocksPerChord = 48;

    /** Plays the chord, with the passing note added and released every blocksPerChord blocks,
        counting the blocks played, until the editing is done. It plays no further than the
        message thread lets it, so that which chord was pressed last is known at every press. */
    void playChangingChords (ZelkAudioProcessor& processor, PlayingHost& host, std::atomic<int>& blocks,
                             const std::atomic<int>& blocksLetPlay, const std::atomic<bool>& editingDone)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (int block = 0;; ++block)
        {
            while (block >= blocksLetPlay.load() && ! editingDone.load())
                giveWayBriefly();

            if (editingDone.load())
                return;

            midi.clear();

            if (block == 0)
                addHeldNoteOns (midi, Workloads::chord);
            else if (block % (2 * blocksPerChord) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, passingNote, (juce::uint8) 100), 0);
            else if (block % (2 * blocksPerChord) == blocksPerChord)
                midi.addEvent (juce::MidiMessage::noteOff (1, passingNote), 0);

            processor.processBlock (audio, midi);
            host.samplesPlayed += blockSize;
            blocks = block + 1;
        }
    }

    /** The transposes of row 0's filled note cells, left to right. */
    std::vector<int> transposesOfFirstRow (AppSettings& model)
    {
        const AppSettings::SongLock lock (model);
        std::vector<int> transposes;

        for (const auto& cell : model.engine.getCurrentPattern()->getRow (0)->getCells())
            if (cell.getNoteIndex() > 0)
                transposes.push_back (cell.getTranspose());

        return transposes;
    }

    void emptyFirstRow (AppSettings& model)
    {
        const AppSettings::SongEdit lock (model);

        auto& row = *model.engine.getCurrentPattern()->getRow (0);

        for (int c = 0; c < PatternRow::numColumns; ++c)
            raw (row.getCell (c)).note = raw (row.getCell (c)).trans = 0;
    }
}

TEST (GridEditStress, theTransposeProgressionTakesAWholeChordWhileTheAudioThreadRefillsIt)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    PatternComponent page (&model);

    PlayingHost host (300.0);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    std::atomic<bool> editingDone { false };
    std::atomic<int> blocks { 0 }, blocksLetPlay { 0 };
    std::thread audioThread ([&] { playChangingChords (processor, host, blocks, blocksLetPlay, editingDone); });

    // Intervals from the chord's first note: the chord, and the chord with the passing note.
    std::vector<int> chord;

    for (int n = 0; n < Workloads::chord.heldNotes; ++n)
        chord.push_back (heldNoteNumber (n) - heldNoteNumber (0));

    auto withPassingNote = chord;
    withPassingNote.push_back (passingNote - heldNoteNumber (0));

    std::map<size_t, int> progressionsBySize;
    constexpr int cycles = 16;
    const juce::KeyPress t { 't', {}, 't' };

    // One "t" a block, each while the audio thread plays the next block, so that the reads meet
    // the refills: the last pressed chord is the one of the block before or of this one.
    for (int press = 0; press < cycles * 2 * blocksPerChord; ++press)
    {
        blocksLetPlay = press + 1;
        emptyFirstRow (model);
        page.source.selectRange (PatternRow::firstNoteColumn, 0, PatternRow::firstNoteColumn, 0);
        page.table.keyPressed (t);

        const auto transposes = transposesOfFirstRow (model);
        ++progressionsBySize[transposes.size()];

        if (transposes.size() > 1)
        {
            EXPECT_TRUE (transposes == chord || transposes == withPassingNote) << "press " << press;
        }

        const auto played = waitUntil ([&] { return blocks.load() > press; });
        EXPECT_TRUE (played) << "block " << press << " was never played";

        if (! played)
            break;
    }

    editingDone = true;
    audioThread.join();
    processor.setPlayHead (nullptr);

    // Both chords were the last one in turn, so the refills happened while "t" ran: the chord
    // changes at every blocksPerChord-th block.
    EXPECT_GT (progressionsBySize[chord.size()], 0);
    EXPECT_GT (progressionsBySize[withPassingNote.size()], 0);
}
