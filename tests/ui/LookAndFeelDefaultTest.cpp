#include "ImageComparison.h"
#include "UiTestSupport.h"
#include "unit/MessageLoopWaits.h"
#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
    LookAndFeel1* processDefault()
    {
        return dynamic_cast<LookAndFeel1*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    /** A symbol button, a boxed label and a labelled button, painted with lf set on their
        parent as an editor does. */
    juce::Image paintWidgets (LookAndFeel1& lf)
    {
        juce::Component editor;
        editor.setLookAndFeel (&lf);
        editor.setBounds (0, 0, 300, 40);

        juce::TextButton symbol ("{H}"), labelled ("Menu text");
        juce::Label label ({}, "Bold");
        label.setFont (juce::Font (lf.boldFont.getTypefaceName(), 20.0f, juce::Font::plain));

        for (auto* child : std::initializer_list<juce::Component*> { &symbol, &labelled, &label })
            editor.addAndMakeVisible (child);

        symbol.setBounds (0, 0, 100, 40);
        labelled.setBounds (100, 0, 100, 40);
        label.setBounds (200, 0, 100, 40);

        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        editor.setLookAndFeel (nullptr);
        return image;
    }
}

TEST (ProcessDefault, theNewestLookAndFeelBecomesTheDefault)
{
    auto first = std::make_unique<ThemedSettings> ("Dark");
    EXPECT_EQ (processDefault(), &first->lookAndFeel);

    auto second = std::make_unique<ThemedSettings> ("Light");
    EXPECT_EQ (processDefault(), &second->lookAndFeel);

    first->setTheme ("Dark");
    EXPECT_EQ (processDefault(), &first->lookAndFeel);
}

TEST (ProcessDefault, deletingTheOwnerOfTheDefaultHandsItToAnotherLiveOne)
{
    auto first = std::make_unique<ThemedSettings> ("Dark");
    auto second = std::make_unique<ThemedSettings> ("Light");
    const auto before = paintWidgets (first->lookAndFeel);

    second.reset();
    ASSERT_EQ (processDefault(), &first->lookAndFeel);

    // Fonts resolved by name now come from the survivor.
    EXPECT_EQ (juce::Font (first->lookAndFeel.boldFont.getTypefaceName(), 20.0f, juce::Font::plain).getTypefacePtr().get(),
               first->lookAndFeel.boldFont.getTypefacePtr().get());
    EXPECT_TRUE (samePixels (paintWidgets (first->lookAndFeel), before));

    first.reset();
    EXPECT_EQ (processDefault(), nullptr);
}

TEST (ProcessDefault, deletingAnotherLookAndFeelLeavesTheDefaultAlone)
{
    auto first = std::make_unique<ThemedSettings> ("Dark");
    auto second = std::make_unique<ThemedSettings> ("Light");
    auto third = std::make_unique<ThemedSettings> ("Dark");
    second->setTheme ("Light");

    first.reset();
    EXPECT_EQ (processDefault(), &second->lookAndFeel);

    second.reset();
    EXPECT_EQ (processDefault(), &third->lookAndFeel);
}

TEST (ProcessDefault, aComponentFindsItsOwnInstancesLookAndFeelWhateverTheDefault)
{
    ThemedSettings mine ("Light"), other ("Dark");
    juce::Component editor, child, stray;
    editor.addChildComponent (child);
    editor.setLookAndFeel (&mine.lookAndFeel);

    EXPECT_EQ (processDefault(), &other.lookAndFeel);
    EXPECT_EQ (LookAndFeel1::forComponent (child), &mine.lookAndFeel);
    EXPECT_EQ (LookAndFeel1::forComponent (stray), &other.lookAndFeel);

    juce::LookAndFeel_V4 plain;
    stray.setLookAndFeel (&plain);
    EXPECT_EQ (LookAndFeel1::forComponent (stray), nullptr);

    stray.setLookAndFeel (nullptr);
    editor.setLookAndFeel (nullptr);
}

TEST (ProcessDefault, aHostThreadBuildsAndDeletesALookAndFeelWhileTheMessageThreadRuns)
{
    // A host builds and deletes plug-in instances on its own thread while the plug-in's message
    // thread runs; the default changes under the message thread's lock.
    ThemedSettings mine ("Dark");
    std::atomic<bool> done { false }, wasDefault { false };

    std::thread host ([&]
    {
        {
            BaseAppSettings other;
            wasDefault = processDefault() == &other.lookAndFeel;
        }

        done = true;
    });

    // The host thread gets the message thread's lock only while this loop runs. Past the deadline
    // it is stuck, and the test ends here: it could never be joined.
    const auto finished = pumpUntil ([&done] { return done.load(); });
    EXPECT_TRUE (finished) << "the host thread never built and deleted its look-and-feel";

    if (! finished)
        std::abort();

    host.join();
    EXPECT_TRUE (wasDefault);
    EXPECT_EQ (processDefault(), &mine.lookAndFeel);
}
