// The ASSIGN page at work while the host restores states on a thread of its own, songs of 16 and
// of 1 trigger in turn, as a host that switches between two projects does. The page reads the
// trigger list as the restore replaces it: under AddressSanitizer a row read beyond the list or
// of a freed trigger is reported, under ThreadSanitizer any read of the list outside the song
// lock, and in every build a paint that shows rows of both songs fails the test.

#include "unit/TestSupport.h"
#include "unit/ThreadWaits.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "ui/AssignComponent.h"
#include "ui/LookAndFeel1.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
    constexpr int rounds = 200;
    constexpr int restorePauseMs = 2;

    /** A song document of one pattern and the given number of triggers, each with a key, a
        chord and the pattern. */
    juce::MemoryBlock stateWithTriggers (int count)
    {
        juce::XmlElement song ("zelk-song");
        auto* pattern = song.createNewChildElement ("pattern");
        pattern->setAttribute ("id", "restored-pattern");
        pattern->setAttribute ("name", "Restored");

        for (int i = 0; i < count; ++i)
        {
            auto* trigger = song.createNewChildElement ("trigger");
            trigger->setAttribute ("note", 36 + i);
            trigger->setAttribute ("patternId", "restored-pattern");
            trigger->createNewChildElement ("heldNote")->setAttribute ("note", 60 + i);
        }

        juce::MemoryBlock state;
        juce::MemoryOutputStream stream (state, false);
        song.writeTo (stream);
        return state;
    }

    /** Restores the two states in turn, counting the restores, until the page is done. */
    void restoreInTurn (ZelkAudioProcessor& processor, const juce::MemoryBlock (&states)[2],
                        std::atomic<int>& restores, const std::atomic<bool>& done)
    {
        for (int i = 0; ! done.load(); ++i)
        {
            const auto& state = states[i % 2];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            restores = i + 1;
            std::this_thread::sleep_for (std::chrono::milliseconds (restorePauseMs));
        }
    }

    /** The rows of one paint of the page that show a text in the Key column: every trigger's
        row, the empty trigger's "-" among them. */
    int paintedKeyRows (AssignComponent& page)
    {
        auto& table = page.assignTable;
        const auto image = page.createComponentSnapshot (page.getLocalBounds());
        const auto keyColumn = table.getHeader().getColumnPosition (table.getHeader().getIndexOfColumnId (AssignSource::keyColumn, true));
        auto rows = 0;

        for (int row = 0; row < AssignSource::maxTriggers; ++row)
        {
            const auto area = page.getLocalArea (&table, table.getCellPosition (AssignSource::keyColumn, row, true))
                                  .withTrimmedLeft (keyColumn.getWidth() / 4).withTrimmedRight (keyColumn.getWidth() / 4);
            auto lit = false;

            // Each line of the text's area against the cell's background left of it, where the
            // grid's lines cross it too.
            for (int y = area.getY(); y < area.getBottom() && ! lit; ++y)
                for (int x = area.getX(); x < area.getRight() && ! lit; ++x)
                    lit = image.getPixelAt (x, y) != image.getPixelAt (area.getX() - 2, y);

            rows += lit ? 1 : 0;
        }

        return rows;
    }
}

TEST (AssignPageRestoreStress, thePagePaintsAndCapturesWhileTheHostRestoresStatesOfSixteenAndOfOneTrigger)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    model.lookAndFeel.editorWidth = 730;
    model.lookAndFeel.editorHeight = 530;

    const juce::MemoryBlock states[] = { stateWithTriggers (AssignSource::maxTriggers), stateWithTriggers (1) };
    processor.setStateInformation (states[0].getData(), (int) states[0].getSize());

    // The page without an editor or a display: painted into images, worked through its source.
    AssignComponent page (&model);
    page.setBounds (0, 0, 700, 357);
    auto& source = page.assignSource;
    source.setCursorColumn (AssignSource::keyColumn);
    source.setCursorRow (AssignSource::maxTriggers - 1);

    std::atomic<bool> done { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&] { restoreInTurn (processor, states, restores, done); });

    for (int round = 0; round < rounds; ++round)
    {
        // Every round meets songs the host replaced while the page was at work.
        const auto restored = waitForAWholeRound (restores);
        EXPECT_TRUE (restored) << "no state was restored before round " << round;

        if (! restored)
            break;

        // A song of 16 triggers, or the one of 1 with the empty trigger the reader adds.
        const auto painted = paintedKeyRows (page);
        EXPECT_TRUE (painted == AssignSource::maxTriggers || painted == 2) << painted << " rows in round " << round;
        page.assignTable.updateContent();
        source.setCursorRow (AssignSource::maxTriggers - 1);
        source.setMidiCapture (true);
        source.setMidiCapture (false);
    }

    done = true;
    host.join();

    EXPECT_FALSE (model.midiCaptureActive.load());
}
