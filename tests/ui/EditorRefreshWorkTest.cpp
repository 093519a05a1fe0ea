/*
 * Measures what ShownEditor::tick costs besides its model work. Window-system errors counted by
 * windowSystemErrorsDuring stand for questions asked of the window system, and a RepaintCounter
 * set as a label's cached image counts repaint requests. The first test calibrates against one
 * isShowing call and compares each tick with it. The second makes one model change at a time,
 * raises heldNotesChanged and checks which of the eight slot labels asked to repaint.
 */
#include "ShownEditor.h"
#include "WindowSystemErrors.h"

// What a refresh tick costs beyond its work on the model: the questions it asks the window system
// and the repaints it asks for. It runs every 25 ms in every open editor.

namespace
{
    /** Counts the repaints asked of the component it is given to, which owns it from then on,
        and draws the component as usual. */
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        // Holds a reference to the counter, which must outlive the image.
        RepaintCounter (juce::Component& componentToWatch, int& counter)
            : component (componentToWatch), count (counter)
        {
        }

        void paint (juce::Graphics& g) override    { component.paintEntireComponent (g, false); }
        bool invalidateAll() override              { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override    { ++count; return true; }
        void releaseResources() override           {}

    private:
        juce::Component& component;
        int& count;
    };

    void holdNotes (AppSettings& settings, const std::vector<int>& notes)
    {
        const AppSettings::SongEdit lock (settings);
        settings.engine.setHeldNotes (notes);
    }
}

TEST (EditorRefreshWork, aTickAsksTheWindowSystemOnceWhetherTheEditorShows)
{
    EditorSettingsFile file;
    ShownEditor shown;
    const auto perQuestion = windowSystemErrorsDuring ([&] { EXPECT_TRUE (shown->isShowing()); });

    // With no error per question there is nothing to count, so the test skips instead of passing.
    if (perQuestion == 0)
        GTEST_SKIP() << "a window manager answers the question without an error, so none can be counted";

    // One isShowing call costs one error. A tick costing more has asked more than once.
    ASSERT_EQ (perQuestion, 1);

    const std::pair<const char*, std::function<void()>> ticks[] = {
        { "nothing changed", [] {} },
        { "every flag raised", [&] { shown.sync().raiseAllChangeFlags(); shown.sync().raise (UiSync::patternListChanged); } },
    };

    for (const auto& [name, before] : ticks)
    {
        SCOPED_TRACE (name);
        before();
        // An idle tick and a tick with every flag raised must each cost exactly one question.
        EXPECT_EQ (windowSystemErrorsDuring ([&] { shown.tick(); }), perQuestion);
    }
}

TEST (EditorRefreshWork, slotLabelsRepaintOnlyWhenWhatTheyShowChanges)
{
    EditorSettingsFile file;
    ShownEditor shown;
    holdNotes (shown.settings(), { 60, 64 });
    shown.tick();

    std::array<int, 8> repaints {};

    for (size_t i = 0; i < repaints.size(); ++i)
        shown->slotValueLabels[i].setCachedComponentImage (new RepaintCounter (shown->slotValueLabels[i], repaints[i]));

    struct Step
    {
        const char* name;
        std::function<void()> change;
        std::array<bool, 8> repainted;
    };

    // A third note repaints only slot 2, and pressing or lighting the second slot repaints only
    // slot 1. The flag alone repaints nothing, because unlisted entries default to false.
    const Step steps[] = {
        { "the flag without a change", [] {}, {} },
        { "a third note", [&] { holdNotes (shown.settings(), { 60, 64, 67 }); }, { false, false, true } },
        { "the second slot pressed", [&]
          {
              const AppSettings::SongEdit lock (shown.settings());
              shown.settings().engine.setNextNoteSlot (1);
          }, { false, true } },
        { "the second note lit", [&] { shown.sync().setSlotIndicator (1, 100, false); }, { false, true } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        repaints = {};
        step.change();
        shown.sync().raise (UiSync::heldNotesChanged);
        shown.tick();

        for (size_t i = 0; i < repaints.size(); ++i)
            EXPECT_EQ (repaints[i] > 0, step.repainted[i]) << "slot " << i;
    }

    // repaints is destroyed before shown, so the counters that refer to it are released first.
    for (auto& label : shown->slotValueLabels)
        label.setCachedComponentImage (nullptr);
}
