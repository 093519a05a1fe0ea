/*
 * Checks that the processor's seven host parameters mirror the model: hold mode from the song, the
 * other six from the current pattern or, while settings are shared, partly from the song. A host
 * write goes through setFromHost into the model. Model changes reach the parameters when
 * patternChanged() runs (push), on a pattern switch, on a state restore or after an editor command
 * once its lock is released. Each test owns a fresh processor, and a NotificationCounter that
 * counts the host notifications for each parameter index. TearDown then fails any test in which
 * the host was notified while the notifying thread held the engine lock.
 */
#include "TestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace
{
    // Every vector of seven values in these tests follows this order. The per-index notification
    // counts assume the processor reports these parameters at host indices 0 to 6 in the same
    // order: a SwitchCase that notifies index 4, for example, means "steps".
    constexpr const char* parameterIds[] { "holdMode", "moveNotesLeft", "notePriority", "notFound",
                                           "steps", "gateAdjust", "shuffle" };
    // Must equal the number of IDs above: it sizes the counter's array and every expected vector
    // of notification counts.
    constexpr int numParameters = 7;

    /** What the host hears about the plug-in's parameters: counts each notification, notes
        whether the notifying thread held the engine lock, and lets a test act on a notification. */
    class NotificationCounter : public juce::AudioProcessorListener
    {
    public:
        // Registers itself for the processor's notifications and unregisters in the destructor. As
        // the fixture's last member, it is destroyed before the processor it listens to.
        explicit NotificationCounter (ZelkAudioProcessor& p) : processor (p)   { processor.addListener (this); }
        ~NotificationCounter() override                                        { processor.removeListener (this); }

        // Runs on whatever thread notifies the host, which in the threaded tests is an audio, host
        // or message thread rather than the test's own.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // Counts only notifications sent while the engine lock is held. reset() never clears
            // this count, so TearDown sees every such notification since the fixture was built.
            if (processor.getAppSettings().engine.engineLock.isHeldByCurrentThread())
                ++underEngineLock;

            // A notification for index 7 or above is not counted, so it leaves total() and
            // perParameter() alone.
            if (juce::isPositiveAndBelow (index, numParameters))
                ++counts[(size_t) index];

            // Lets a test act from inside a notification: record the notifying thread, or switch
            // pattern while a push is still sending its values.
            if (onNotification)
                onNotification (index);
        }

        // Other processor changes are not counted; only parameter notifications matter to these
        // tests.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        // Clears the per-parameter counts, so that a test can discard what its own setup caused
        // before the step it checks.
        void reset()
        {
            for (auto& count : counts)
                count = 0;
        }

        int total() const
        {
            int sum = 0;

            for (const auto& count : counts)
                sum += count;

            return sum;
        }

        // Copies the atomics into plain ints, so that the result can be compared with an expected
        // std::vector<int>.
        std::vector<int> perParameter() const    { return { counts.begin(), counts.end() }; }

        // Atomic because notifications may arrive on other threads while the test thread reads the
        // counts.
        std::array<std::atomic<int>, numParameters> counts {};
        std::atomic<int> underEngineLock { 0 };
        std::function<void (int)> onNotification;

    private:
        ZelkAudioProcessor& processor;
    };

    // Maps a model code to the host's choice index by its position in the list, or to -1 when the
    // code is not there. With the not-found list { 1, 2, 4, 3 }, code 4 gives index 2 and code 3
    // gives index 3.
    int indexOfCode (const std::vector<int>& codes, int code)
    {
        const auto found = std::find (codes.begin(), codes.end(), code);
        return found != codes.end() ? (int) (found - codes.begin()) : -1;
    }

    // Finds a ranged parameter by its ID with a linear search over all the processor's parameters.
    // An unknown ID throws, so a misspelt ID fails the test instead of yielding a null reference.
    juce::RangedAudioParameter& parameterOf (ZelkAudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
                return *ranged;

        throw std::runtime_error (("no parameter " + id).toStdString());
    }

    /** As the host does: the plain value, normalised, through the notifying setter. */
    void setFromHost (ZelkAudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto& parameter = parameterOf (processor, id);
        // convertTo0to1 turns the plain value (a choice index, or for example -40 for gate adjust)
        // into the normalised value that the notifying setter takes.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    }

    void selectPattern (AppSettings& settings, int index)
    {
        // Holds the song and engine locks, as the editor does, while the engine changes its
        // current pattern.
        const AppSettings::SongEdit lock (settings);
        settings.engine.setCurrentPatternIndex (index, true);
    }

    Pattern& addPattern (AppSettings& settings)
    {
        // The pattern is built and reset outside the lock; only the insertion at the end of the
        // song runs under SongEdit.
        auto pattern = std::make_unique<Pattern> (settings.song);
        pattern->reset (true);
        const AppSettings::SongEdit lock (settings);
        // The reference is taken before the unique_ptr is moved into the song, so it stays valid
        // for as long as the song keeps that pattern.
        auto& added = *pattern;
        settings.song.setPattern (settings.song.getNumPatterns(), std::move (pattern));
        return added;
    }

    void readSong (AppSettings& settings, const char* document)
    {
        // The parsed element lives until the end of this full expression, which covers the whole
        // readFromXml call.
        settings.song.readFromXml (juce::parseXML (document).get());
    }

    void processBlock (ZelkAudioProcessor& processor, const juce::MidiBuffer& input)
    {
        // A 512-sample stereo block, matching the buffer size that the fixture announces to the
        // processor.
        juce::AudioBuffer<float> audio (2, 512);
        // A copy, because processBlock takes the MidiBuffer by reference and may rewrite it; the
        // caller's buffer stays untouched.
        juce::MidiBuffer midi (input);
        processor.processBlock (audio, midi);
    }

    juce::MidiBuffer pedalDown()
    {
        juce::MidiBuffer midi;
        // Controller 64 (the sustain pedal) at full value on channel 1, at the block's first
        // sample. With sustainPedal set to 2, the tests expect each such block to toggle hold
        // mode.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
        return midi;
    }

    class HostParametersTest : public testing::Test
    {
    protected:
        HostParametersTest()
        {
            // Sets the rate and block size before any test renders a block or reads a parameter.
            processor.setRateAndBufferSizeDetails (48000.0, 512);
        }

        void TearDown() override
        {
            // Checked after every test, so no single test needs its own assertion that
            // notifications stay off the engine lock.
            EXPECT_EQ (notifications.underEngineLock, 0) << "the host was notified under the engine lock";
        }

        AppSettings& model()       { return processor.getAppSettings(); }
        Song& song()               { return model().song; }
        // Looks up the current pattern under the song lock, but returns a reference that outlives
        // the lock; callers that read it need their own lock.
        Pattern& current()         { const AppSettings::SongLock lock (model()); return *model().engine.getCurrentPattern(); }
        ArpEngine& engine()        { return model().engine; }

        /** Reads or changes the model under the song lock and the engine lock, as the editor
            does; a changed current pattern reaches the parameters once it returns. */
        template <typename Use>
        decltype (auto) underLock (Use&& use)
        {
            // SongEdit takes the song lock and the engine lock. decltype(auto) passes the lambda's
            // result through, so a read can return a value from inside the lock.
            const AppSettings::SongEdit edit (model());
            return use();
        }

        int valueOf (const juce::String& id)
        {
            auto& parameter = parameterOf (processor, id);
            // Turns the normalised value back into plain units and rounds it, so a choice reads as
            // its index and a switch as 0 or 1.
            return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
        }

        // The leading :: reaches the free function of the same name, which this member would
        // otherwise hide.
        void setFromHost (const juce::String& id, float plainValue)    { ::setFromHost (processor, id, plainValue); }

        /** What every change of the current pattern does. */
        void push()    { model().patternChanged(); }

        /** A pressed note, as the block entry holds it. */
        void hold (int note)
        {
            // ModelLock is the lock that the block entry holds while it records a pressed key; -1
            // is passed as holdNote's second argument.
            const AppSettings::ModelLock lock (model());
            engine().holdNote (note, -1);
        }

        std::vector<int> parameterValues()
        {
            // Collected in parameterIds order, so the result can be compared with modelValues()
            // element by element.
            std::vector<int> values;

            for (const auto& id : parameterIds)
                values.push_back (valueOf (id));

            return values;
        }

        /** The values that the seven parameters mirror, read from the model. */
        std::vector<int> modelValues()
        {
            // Choices go through indexOfCode, so an unknown code yields -1 and can never equal any
            // parameter's index.
            const AppSettings::SongLock lock (model());
            const auto& pattern = current();
            return { song().holdMode ? 1 : 0,
                     pattern.getMoveLeftWhenNoteReleased() ? 1 : 0,
                     indexOfCode ({ 1, 2, 3 }, pattern.getNotePriority()),
                     indexOfCode ({ 1, 2, 4, 3 }, pattern.getNoteNotFound()),
                     pattern.getSteps(),
                     pattern.getGateAdjust(),
                     pattern.getShuffle() };
        }

        // Declared before the processor, so the temporary home exists while the processor is built
        // and is still there when it is destroyed.
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
        NotificationCounter notifications { processor };
    };
}

//==============================================================================
TEST_F (HostParametersTest, aFreshInstanceReportsTheDefaultsOfItsSinglePattern)
{
    // Hold mode off, move-left on, priority index 0, not-found index 0, 16 steps, gate adjust 0
    // and shuffle 0.
    EXPECT_EQ (parameterValues(), (std::vector<int> { 0, 1, 0, 0, 16, 0, 0 }));
    EXPECT_EQ (modelValues(), parameterValues());

    // A push that finds every value already equal to its parameter sends the host nothing.
    push();
    EXPECT_EQ (notifications.total(), 0);
}

//==============================================================================
namespace
{
    // One row of the mapping between a choice parameter's host index and the model's code.
    struct ChoiceCase
    {
        const char* id;
        int index;
        int code;
        // Returns the current pattern's own stored code, which a test can write directly.
        std::atomic<int>& (*own) (Pattern&);
        // The song's shared value for the same setting, reached through a pointer to member.
        std::atomic<int> Song::* shared;
        int otherCode;   // a valid code of another index
    };

    // Gives each parameter case a readable name in gtest's failure messages.
    void PrintTo (const ChoiceCase& c, std::ostream* os)    { *os << c.id << " " << c.index << "<->" << c.code; }

    // Each case is run with shared settings off and on.
    class ChoiceMapping : public HostParametersTest,
                          public testing::WithParamInterface<std::tuple<ChoiceCase, bool>> {};
}

// Both the pattern and the song first hold otherCode. The host's index must then reach the pattern
// as its code in both modes, but reach the song only while shared.
TEST_P (ChoiceMapping, theHostsIndexBecomesTheModelsCode)
{
    const auto& c = std::get<0> (GetParam());
    const auto shared = std::get<1> (GetParam());
    song().globalPatternSettings = shared;
    // The pattern's own value is written under the locks an edit takes; the song's field is
    // written directly.
    underLock ([&] { c.own (current()) = c.otherCode; });
    song().*c.shared = c.otherCode;

    setFromHost (c.id, (float) c.index);

    EXPECT_EQ (underLock ([&] { return c.own (current()).load(); }), c.code);
    EXPECT_EQ (song().*c.shared, shared ? c.code : c.otherCode);
}

// The parameter is first moved to the index of otherCode, so that the push must change it rather
// than find it already right.
TEST_P (ChoiceMapping, theEffectiveCodeBecomesTheHostsIndex)
{
    const auto& c = std::get<0> (GetParam());
    const auto shared = std::get<1> (GetParam());
    song().globalPatternSettings = shared;
    // Repeats the mapping that modelValues() uses: not-found orders its codes 1, 2, 4, 3 while
    // note priority uses 1, 2, 3.
    const auto codes = juce::String (c.id) == "notFound" ? std::vector<int> { 1, 2, 4, 3 } : std::vector<int> { 1, 2, 3 };
    setFromHost (c.id, (float) indexOfCode (codes, c.otherCode));

    // Only the effective value counts: the other one holds another code.
    underLock ([&] { c.own (current()) = shared ? c.otherCode : c.code; });
    // Whichever store is effective holds the case's code and the other holds otherCode, so the
    // parameter shows the index only if the push reads the right one.
    song().*c.shared = shared ? c.code : c.otherCode;
    push();

    EXPECT_EQ (valueOf (c.id), c.index);
}

namespace
{
    // Reaches the pattern's stored atomic through raw(), so a test can set codes that the
    // pattern's setters would not produce.
    std::atomic<int>& ownPriority (Pattern& p)    { return raw (p).notePriority; }
    std::atomic<int>& ownNotFound (Pattern& p)    { return raw (p).noteNotFound; }
}

// Seven rows times two sharing modes give fourteen runs per test. For example, the row "notFound",
// 2, 4 expects host index 2 to store code 4.
INSTANTIATE_TEST_SUITE_P (Table, ChoiceMapping, testing::Combine (testing::Values (
    ChoiceCase { "notePriority", 0, 1, ownPriority, &Song::globalNotePriority, 2 },
    ChoiceCase { "notePriority", 1, 2, ownPriority, &Song::globalNotePriority, 1 },
    ChoiceCase { "notePriority", 2, 3, ownPriority, &Song::globalNotePriority, 1 },
    ChoiceCase { "notFound", 0, 1, ownNotFound, &Song::globalNoteNotFound, 3 },
    ChoiceCase { "notFound", 1, 2, ownNotFound, &Song::globalNoteNotFound, 1 },
    ChoiceCase { "notFound", 2, 4, ownNotFound, &Song::globalNoteNotFound, 3 },
    ChoiceCase { "notFound", 3, 3, ownNotFound, &Song::globalNoteNotFound, 4 }),
    testing::Bool()));

//==============================================================================
namespace
{
    // A host write and how to read its result back in plain units, from the pattern's own settings
    // and from the song.
    struct WriteCase
    {
        const char* id;
        float value;
        // Priority is read as code - 1, so a host value of 1.0 (code 2) reads as 1. Not-found
        // codes 3 and index 3 coincide, so that row needs no mapping.
        int (*own) (const Pattern&);
        int (*shared) (const Song&);   // none: never shared
    };

    void PrintTo (const WriteCase& c, std::ostream* os)    { *os << c.id << " " << c.value; }

    class SharedAndOwnValues : public HostParametersTest,
                               public testing::WithParamInterface<std::tuple<WriteCase, bool>> {};
}

// Adds a second pattern and checks that a host write changes only the current pattern's own value,
// and the song's value only while settings are shared.
TEST_P (SharedAndOwnValues, aHostChangeWritesThePatternAndWhileSharedTheSong)
{
    const auto& [c, shared] = GetParam();
    song().globalPatternSettings = shared;
    auto& other = addPattern (model());
    // Held from here to the end of the test on this thread, including through the host write
    // below.
    const AppSettings::SongLock lock (model());
    const auto otherBefore = c.own (other);
    // Settings that are never shared have no song reader, so 0 stands in for their earlier song
    // value and is never compared.
    const auto sharedBefore = c.shared != nullptr ? c.shared (song()) : 0;

    setFromHost (c.id, c.value);

    EXPECT_EQ (c.own (current()), (int) c.value);
    EXPECT_EQ (c.own (other), otherBefore);

    if (c.shared != nullptr)
    {
        EXPECT_EQ (c.shared (song()), shared ? (int) c.value : sharedBefore);
    }
}

// The steps row has no shared reader because steps belong to the pattern alone; the other five
// take part in sharing.
INSTANTIATE_TEST_SUITE_P (Table, SharedAndOwnValues, testing::Combine (testing::Values (
    WriteCase { "moveNotesLeft", 0.0f, [] (const Pattern& p) { return (int) ownSettingsOf (p).moveLeftWhenNoteReleased; },
                [] (const Song& s) { return (int) s.globalMoveLeft; } },
    WriteCase { "notePriority", 1.0f, [] (const Pattern& p) { return ownSettingsOf (p).notePriority - 1; },
                [] (const Song& s) { return s.globalNotePriority.load() - 1; } },
    WriteCase { "notFound", 3.0f, [] (const Pattern& p) { return ownSettingsOf (p).noteNotFound; },
                [] (const Song& s) { return s.globalNoteNotFound.load(); } },
    WriteCase { "gateAdjust", -40.0f, [] (const Pattern& p) { return ownSettingsOf (p).gateAdjust; },
                [] (const Song& s) { return s.globalGateAdjust.load(); } },
    WriteCase { "shuffle", 55.0f, [] (const Pattern& p) { return ownSettingsOf (p).shuffle; },
                [] (const Song& s) { return s.globalShuffle.load(); } },
    WriteCase { "steps", 7.0f, [] (const Pattern& p) { return p.getSteps(); }, nullptr }),
    testing::Bool()));

namespace
{
    // Run once with shared settings off and once with them on.
    class OrderPressed : public HostParametersTest, public testing::WithParamInterface<bool> {};
}

// A host change of note priority also turns move-left on in the pattern's own settings, and in the
// song's only while shared. The moveNotesLeft parameter reads 1 once the next push has run.
TEST_P (OrderPressed, turnsMoveLeftOnAndTheParameterFollowsAtTheNextPush)
{
    const auto shared = GetParam();
    song().globalPatternSettings = shared;
    song().globalMoveLeft = false;
    // Move-left starts off in both stores, and the push publishes that, so the parameter reads 0
    // before the host acts.
    underLock ([this] { raw (current()).moveLeftWhenNoteReleased = false; });
    push();
    ASSERT_EQ (valueOf ("moveNotesLeft"), 0);

    // Index 2 is priority code 3.
    setFromHost ("notePriority", 2.0f);

    EXPECT_TRUE (underLock ([this] { return ownSettingsOf (current()).moveLeftWhenNoteReleased; }));
    EXPECT_EQ (song().globalMoveLeft, shared);

    push();
    EXPECT_EQ (valueOf ("moveNotesLeft"), 1);
}

INSTANTIATE_TEST_SUITE_P (SharedOrOwn, OrderPressed, testing::Bool());

//==============================================================================
namespace
{
    // A value outside the parameter's range, the value the parameter must show, and where the
    // model is read to see the clamped value written back.
    struct ClampCase
    {
        const char* what;
        void (*spoil) (AppSettings&);
        const char* id;
        int parameter;
        int (*modelValue) (const AppSettings&);
        int model;
    };

    void PrintTo (const ClampCase& c, std::ostream* os)    { *os << c.what; }

    class OutOfRangeValues : public HostParametersTest, public testing::WithParamInterface<ClampCase> {};

    // The first pattern is the current one here, since these tests add no other pattern.
    Pattern& firstPattern (const AppSettings& s)    { return *s.song.getPattern (0); }

    /** The stored values of the first pattern, to spoil under the locks a change holds. */
    ModelTestAccess::PatternValues spoiled (AppSettings& s)
    {
        return raw (firstPattern (s));
    }
}

// The push must clamp the spoiled value into the parameter's range and store the clamped value in
// the model too.
TEST_P (OutOfRangeValues, areClampedByTheParameterAndWrittenBack)
{
    const auto& c = GetParam();
    // Own settings, unless the case's spoil turns sharing on itself.
    song().globalPatternSettings = false;

    // Spoiled under the song and engine locks, as an edit would write it.
    underLock ([&] { c.spoil (model()); });
    push();

    EXPECT_EQ (valueOf (c.id), c.parameter);
    EXPECT_EQ (underLock ([&] { return c.modelValue (model()); }), c.model);
}

// Covers values written straight into the stored settings, into the song's shared values and read
// from a song document. The name generator keeps only letters and digits, since gtest accepts no
// other characters in parameter names.
INSTANTIATE_TEST_SUITE_P (Table, OutOfRangeValues, testing::Values (
    ClampCase { "steps 0", [] (AppSettings& s) { spoiled (s).steps = 0; },
                "steps", 1, [] (const AppSettings& s) { return firstPattern (s).getSteps(); }, 1 },
    // The parameter already shows 16: the host is told again and the model still corrected.
    ClampCase { "steps 40", [] (AppSettings& s) { spoiled (s).steps = 40; },
                "steps", 16, [] (const AppSettings& s) { return firstPattern (s).getSteps(); }, 16 },
    ClampCase { "gate adjust 150", [] (AppSettings& s) { spoiled (s).gateAdjust = 150; },
                "gateAdjust", 100, [] (const AppSettings& s) { return ownSettingsOf (firstPattern (s)).gateAdjust; }, 100 },
    ClampCase { "gate adjust -300", [] (AppSettings& s) { spoiled (s).gateAdjust = -300; },
                "gateAdjust", -100, [] (const AppSettings& s) { return ownSettingsOf (firstPattern (s)).gateAdjust; }, -100 },
    ClampCase { "shuffle -5", [] (AppSettings& s) { spoiled (s).shuffle = -5; },
                "shuffle", 0, [] (const AppSettings& s) { return ownSettingsOf (firstPattern (s)).shuffle; }, 0 },
    ClampCase { "shared gate adjust 150, song's value",
                [] (AppSettings& s) { s.song.globalPatternSettings = true; s.song.globalGateAdjust = 150; },
                "gateAdjust", 100, [] (const AppSettings& s) { return s.song.globalGateAdjust.load(); }, 100 },
    ClampCase { "shared gate adjust 150, pattern's own value overwritten",
                [] (AppSettings& s) { s.song.globalPatternSettings = true; s.song.globalGateAdjust = 150; },
                "gateAdjust", 100, [] (const AppSettings& s) { return ownSettingsOf (firstPattern (s)).gateAdjust; }, 100 },
    ClampCase { "shared shuffle 101", [] (AppSettings& s) { s.song.globalPatternSettings = true; s.song.globalShuffle = 101; },
                "shuffle", 100, [] (const AppSettings& s) { return s.song.globalShuffle.load(); }, 100 },
    ClampCase { "steps 0 from a document",
                [] (AppSettings& s) { readSong (s, "<zelk-song><pattern steps=\"0\"/></zelk-song>"); },
                "steps", 1, [] (const AppSettings& s) { return firstPattern (s).getSteps(); }, 1 },
    ClampCase { "steps 40 from a document",
                [] (AppSettings& s) { readSong (s, "<zelk-song><pattern steps=\"40\"/></zelk-song>"); },
                "steps", 16, [] (const AppSettings& s) { return firstPattern (s).getSteps(); }, 16 },
    ClampCase { "gate adjust 150 from a document",
                [] (AppSettings& s) { readSong (s, "<zelk-song><pattern gateAdjust=\"150\"/></zelk-song>"); },
                "gateAdjust", 100, [] (const AppSettings& s) { return ownSettingsOf (firstPattern (s)).gateAdjust; }, 100 }),
    [] (const testing::TestParamInfo<ClampCase>& testCase)
    {
        // Drops the spaces and commas of the description so the result is a valid test name.
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

// Priority code 7 and not-found code 0 have no host index. The push then keeps each parameter at
// its earlier index, tells the host nothing and leaves the model's codes as they are.
TEST_F (HostParametersTest, anUnknownChoiceCodeLeavesItsParameterAndTheModelAlone)
{
    song().globalPatternSettings = false;
    // Index 1 stores priority code 2 and index 3 stores not-found code 3, so the parameters start
    // away from index 0.
    setFromHost ("notePriority", 1.0f);
    setFromHost ("notFound", 3.0f);
    // Forgets the notifications from these setup writes, so the check below counts only the push.
    notifications.reset();

    underLock ([this]
    {
        raw (current()).notePriority = 7;
        raw (current()).noteNotFound = 0;
    });
    push();

    EXPECT_EQ (valueOf ("notePriority"), 1);
    EXPECT_EQ (valueOf ("notFound"), 3);
    EXPECT_EQ (notifications.total(), 0);
    const AppSettings::SongLock lock (model());
    EXPECT_EQ (ownSettingsOf (current()).notePriority, 7);
    EXPECT_EQ (ownSettingsOf (current()).noteNotFound, 0);
}

//==============================================================================
namespace
{
    // A host-written parameter and the UI flags that must be raised when its value changes.
    struct FlagCase
    {
        const char* id;
        float otherValue;
        std::vector<UiSync::Flag> flags;
    };

    void PrintTo (const FlagCase& c, std::ostream* os)    { *os << c.id; }

    class ChangeFlags : public HostParametersTest, public testing::WithParamInterface<FlagCase> {};
}

// Writing back the parameter's current value raises none of the flags; writing a different value
// raises every one of them.
TEST_P (ChangeFlags, areRaisedOnlyWhenTheValueChanges)
{
    const auto& c = GetParam();
    auto& uiSync = model().uiSync;
    const auto anyRaised = [&]
    {
        return std::any_of (c.flags.begin(), c.flags.end(), [&] (auto flag) { return uiSync.isRaised (flag); });
    };
    const auto allRaised = [&]
    {
        return std::all_of (c.flags.begin(), c.flags.end(), [&] (auto flag) { return uiSync.isRaised (flag); });
    };

    // Cleared first, so that any flag seen raised later comes from these writes.
    for (auto flag : c.flags)
        uiSync.clear (flag);

    // valueOf gives the current plain value, so this write leaves the value unchanged.
    setFromHost (c.id, (float) valueOf (c.id));
    EXPECT_FALSE (anyRaised());

    setFromHost (c.id, c.otherValue);
    EXPECT_TRUE (allRaised());
}

// Steps 9 and shuffle 30 both differ from a fresh pattern's 16 steps and 0 shuffle, so the second
// write is a real change.
INSTANTIATE_TEST_SUITE_P (Table, ChangeFlags, testing::Values (
    FlagCase { "steps", 9.0f, { UiSync::gridChanged } },
    FlagCase { "shuffle", 30.0f, { UiSync::gateColumnChanged, UiSync::offsetColumnChanged } }));

//==============================================================================
namespace
{
    // How pattern 1 is made to differ from pattern 0 before the switch, and which parameter index
    // must then be notified.
    struct SwitchCase
    {
        const char* what;
        bool shared;
        void (*differ) (ModelTestAccess::PatternValues);
        int notified;   // the one parameter the host hears of, -1 for none
    };

    void PrintTo (const SwitchCase& c, std::ostream* os)    { *os << c.what; }

    class PatternSwitch : public HostParametersTest, public testing::WithParamInterface<SwitchCase> {};
}

// Both patterns start as fresh patterns, so after the switch only the value that the case changes
// may reach the host, and only once.
TEST_P (PatternSwitch, tellsTheHostOnlyOfTheValuesThatDiffer)
{
    const auto& c = GetParam();
    song().globalPatternSettings = c.shared;
    auto& other = addPattern (model());
    // differ takes PatternValues by value; the rows below rely on its writes reaching pattern 1's
    // stored values.
    underLock ([&] { c.differ (raw (other)); });
    notifications.reset();

    selectPattern (model(), 1);

    // Zero everywhere except at the one expected index, which must be notified exactly once.
    std::vector<int> expected (numParameters, 0);

    if (c.notified >= 0)
        expected[(size_t) c.notified] = 1;

    EXPECT_EQ (notifications.perParameter(), expected);
    EXPECT_EQ (parameterValues(), modelValues());
}

// The notified indices follow parameterIds. While shared, pattern 1's own gate adjust and priority
// are not its effective values, so nothing is told; steps are never shared, so they still are.
INSTANTIATE_TEST_SUITE_P (Table, PatternSwitch, testing::Values (
    SwitchCase { "all values equal", false, [] (ModelTestAccess::PatternValues) {}, -1 },
    SwitchCase { "move left", false, [] (ModelTestAccess::PatternValues p) { p.moveLeftWhenNoteReleased = false; }, 1 },
    SwitchCase { "note priority", false, [] (ModelTestAccess::PatternValues p) { p.notePriority = 2; }, 2 },
    SwitchCase { "not found", false, [] (ModelTestAccess::PatternValues p) { p.noteNotFound = 4; }, 3 },
    SwitchCase { "steps", false, [] (ModelTestAccess::PatternValues p) { p.steps = 9; }, 4 },
    SwitchCase { "gate adjust", false, [] (ModelTestAccess::PatternValues p) { p.gateAdjust = 30; }, 5 },
    SwitchCase { "shuffle", false, [] (ModelTestAccess::PatternValues p) { p.shuffle = 20; }, 6 },
    SwitchCase { "own value while shared", true, [] (ModelTestAccess::PatternValues p) { p.gateAdjust = 30; p.notePriority = 3; }, -1 },
    SwitchCase { "steps while shared", true, [] (ModelTestAccess::PatternValues p) { p.steps = 9; }, 4 }),
    [] (const testing::TestParamInfo<SwitchCase>& testCase)
    {
        // Letters only, since gtest test names take no spaces.
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    });

//==============================================================================
TEST_F (HostParametersTest, holdModeLatchesAndReleasesTheHeldNotesOnEveryCall)
{
    // Two keys held, as the block entry records them.
    hold (60);
    hold (64);

    // Turning hold on latches both held notes, so both count as active.
    setFromHost ("holdMode", 1.0f);
    EXPECT_TRUE (song().holdMode);
    EXPECT_EQ (engine().getActiveHeldNoteCount (true), 2);

    // On again, with the value unchanged: the note held since is latched too, nothing else moves.
    hold (67);
    // The same value again still latches the note held since the last write.
    setFromHost ("holdMode", 1.0f);
    EXPECT_EQ (engine().getHeldNoteNumbers (true), juce::Array<int> ({ 60, 64, 67 }));
    EXPECT_EQ (engine().getActiveHeldNoteCount (true), 3);

    // Off releases the notes whose keys are up and unlatches the rest.
    engine().quantisedNotes.emplace_back (0, MidiMessageEx (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100)));
    setFromHost ("holdMode", 0.0f);
    EXPECT_FALSE (song().holdMode);
    EXPECT_EQ (engine().getHeldNoteNumbers (true), juce::Array<int> ({ 64 }));
    EXPECT_EQ (engine().getActiveHeldNoteCount (true), 0);
}

// Hold mode switched on in the song directly rather than by the host: the push publishes it and
// latches the held note.
TEST_F (HostParametersTest, thePushLatchesTheHeldNotesWhenTheSongsHoldModeTurnsOn)
{
    hold (60);
    song().holdMode = true;

    push();

    EXPECT_EQ (valueOf ("holdMode"), 1);
    EXPECT_EQ (engine().getActiveHeldNoteCount (true), 1);
}

//==============================================================================
namespace
{
    // A saved song document and the seven parameter values that restoring it must produce.
    struct RestoreCase
    {
        const char* what;
        const char* document;
        std::vector<int> parameters;
    };

    void PrintTo (const RestoreCase& c, std::ostream* os)    { *os << c.what; }

    class StateRestore : public HostParametersTest, public testing::WithParamInterface<RestoreCase> {};
}

// The restored document keeps index 0 as the current pattern, yet every parameter is told exactly
// once, because each restored value differs from a fresh instance's default.
TEST_P (StateRestore, withTheSameCurrentIndexSetsAllSevenParameters)
{
    const auto& c = GetParam();
    // The document's bytes without a terminating zero.
    const juce::MemoryBlock state (c.document, std::strlen (c.document));

    processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (parameterValues(), c.parameters);
    EXPECT_EQ (notifications.perParameter(), std::vector<int> (numParameters, 1));
}

// In the shared case, the pattern's own priority 3 and gate adjust -50 give way to the song's
// priority 2 (index 1) and gate adjust 25. The pattern's steps still apply, since steps are never
// shared.
INSTANTIATE_TEST_SUITE_P (Table, StateRestore, testing::Values (
    RestoreCase { "own values",
                  "<zelk-song holdMode=\"1\" globalPatternSettings=\"0\" currentPattern=\"0\">"
                  "<pattern steps=\"5\" moveLeftWhenNoteReleased=\"0\" notePriority=\"2\" noteNotFound=\"4\""
                  " gateAdjust=\"-30\" shuffle=\"40\"/></zelk-song>",
                  { 1, 0, 1, 2, 5, -30, 40 } },
    RestoreCase { "shared values",
                  "<zelk-song holdMode=\"1\" globalPatternSettings=\"1\" globalMoveLeft=\"0\" globalNotePriority=\"2\""
                  " globalNoteNotFound=\"3\" globalGateAdjust=\"25\" globalShuffle=\"60\" currentPattern=\"0\">"
                  "<pattern steps=\"3\" notePriority=\"3\" gateAdjust=\"-50\"/></zelk-song>",
                  { 1, 0, 1, 3, 3, 25, 60 } }),
    [] (const testing::TestParamInfo<RestoreCase>& testCase)
    {
        // Lower-case letters only, so "own values" becomes "ownvalues".
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString();
    });

//==============================================================================
// Every command that gives the current pattern other values without selecting another index
// still brings the parameters up to date. Each runs under a ModelLock, as the editor's commands
// do: nothing reaches the host until the lock is released.
namespace
{
    // A setup, an editor command run under SongEdit, and the index of the parameter that the
    // command must change.
    struct StaleCase
    {
        const char* what;
        void (*arrange) (ZelkAudioProcessor&);
        void (*act) (ZelkAudioProcessor&);
        int changed;   // the parameter that must move
    };

    void PrintTo (const StaleCase& c, std::ostream* os)    { *os << c.what; }

    class CurrentPatternValuesChange : public HostParametersTest, public testing::WithParamInterface<StaleCase> {};

    AppSettings& settingsOf (ZelkAudioProcessor& p)    { return p.getAppSettings(); }
    // Same as the fixture's current(): the returned reference outlives the song lock.
    Pattern& currentOf (ZelkAudioProcessor& p)
    {
        const AppSettings::SongLock lock (p.getAppSettings());
        return *p.getAppSettings().engine.getCurrentPattern();
    }

    template <typename Change>
    void underLockOf (ZelkAudioProcessor& p, Change&& change)
    {
        // SongEdit, as in underLock, so arrange steps write raw values under the locks an edit
        // holds.
        const AppSettings::SongEdit edit (p.getAppSettings());
        change();
    }
}

TEST_P (CurrentPatternValuesChange, pushesTheParametersOnceTheLockIsReleased)
{
    const auto& c = GetParam();
    c.arrange (processor);
    // Publishes whatever the arrange step wrote raw, so that "before" matches the model.
    push();
    ASSERT_EQ (parameterValues(), modelValues());
    ASSERT_EQ (processor.getCurrentProgram(), 0);
    const auto before = parameterValues();
    // Only notifications caused by the command are counted from here on.
    notifications.reset();

    {
        const AppSettings::SongEdit lock (model());
        c.act (processor);
        // Still inside the lock: nothing may reach the host until SongEdit is released.
        EXPECT_EQ (notifications.total(), 0);
    }

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (parameterValues(), modelValues());
    // Checks that the command really changed the value, so that the equality above cannot hold
    // just because nothing moved.
    EXPECT_NE (parameterValues()[(size_t) c.changed], before[(size_t) c.changed]);
}

// Each command leaves the current index at 0. Paste copies pattern 1's 3 steps into pattern 0;
// undo and redo move between the snapshot's steps and 5; deleting pattern 0 makes the 9-step
// pattern 1 the current pattern at index 0.
INSTANTIATE_TEST_SUITE_P (Table, CurrentPatternValuesChange, testing::Values (
    StaleCase { "state restore keeping index 0", [] (ZelkAudioProcessor&) {},
                [] (ZelkAudioProcessor& p)
                {
                    const juce::String document ("<zelk-song currentPattern=\"0\"><pattern steps=\"3\"/></zelk-song>");
                    p.setStateInformation (document.toRawUTF8(), (int) document.getNumBytesAsUTF8());
                }, 4 },
    StaleCase { "demo song keeping index 0", [] (ZelkAudioProcessor&) {},
                [] (ZelkAudioProcessor& p) { settingsOf (p).loadDemoSong(); }, 3 },
    StaleCase { "paste",
                [] (ZelkAudioProcessor& p)
                {
                    auto& added = addPattern (settingsOf (p));
                    // Pattern 1 gets 3 steps, unlike pattern 0's 16, so the paste changes the
                    // steps.
                    underLockOf (p, [&] { raw (added).steps = 3; });
                    selectPattern (settingsOf (p), 1);
                    settingsOf (p).copyCurrentPattern();
                    selectPattern (settingsOf (p), 0);
                },
                [] (ZelkAudioProcessor& p) { settingsOf (p).pastePattern(); }, 4 },
    StaleCase { "clear", [] (ZelkAudioProcessor& p) { underLockOf (p, [&] { raw (currentOf (p)).gateAdjust = 20; raw (currentOf (p)).steps = 5; }); },
                [] (ZelkAudioProcessor& p) { settingsOf (p).clearCurrentPattern(); }, 4 },
    StaleCase { "undo",
                [] (ZelkAudioProcessor& p)
                {
                    const AppSettings::SongEdit lock (settingsOf (p));
                    settingsOf (p).song.pushUndoSnapshot (currentOf (p), true);
                    // The snapshot is taken before the steps change to 5, so undo brings back the
                    // earlier value.
                    currentOf (p).setSteps (5);
                },
                [] (ZelkAudioProcessor& p) { settingsOf (p).song.undo(); }, 4 },
    StaleCase { "redo",
                [] (ZelkAudioProcessor& p)
                {
                    const AppSettings::SongEdit lock (settingsOf (p));
                    settingsOf (p).song.pushUndoSnapshot (currentOf (p), true);
                    currentOf (p).setSteps (5);
                    // After this undo, the push in the test publishes the earlier steps, and redo
                    // must bring back 5.
                    settingsOf (p).song.undo();
                },
                [] (ZelkAudioProcessor& p) { settingsOf (p).song.redo(); }, 4 },
    StaleCase { "song reset", [] (ZelkAudioProcessor& p) { underLockOf (p, [&] { raw (currentOf (p)).steps = 5; }); },
                [] (ZelkAudioProcessor& p) { settingsOf (p).resetSong(); }, 4 },
    StaleCase { "deleting pattern 0",
                [] (ZelkAudioProcessor& p)
                {
                    auto& added = addPattern (settingsOf (p));
                    underLockOf (p, [&] { raw (added).steps = 9; });
                },
                [] (ZelkAudioProcessor& p) { settingsOf (p).deleteCurrentPattern(); }, 4 },
    // Turning sharing on or off keeps the settings it copies, but move-left is not copied.
    StaleCase { "shared settings on",
                [] (ZelkAudioProcessor& p)
                {
                    // Sharing off with the song's move-left on and the pattern's off, so the
                    // effective value changes when sharing is turned on.
                    settingsOf (p).song.globalPatternSettings = false;
                    settingsOf (p).song.globalMoveLeft = true;
                    underLockOf (p, [&] { raw (currentOf (p)).moveLeftWhenNoteReleased = false; });
                },
                [] (ZelkAudioProcessor& p) { settingsOf (p).song.syncGlobalPatternSettings (true); }, 1 },
    StaleCase { "shared settings off",
                [] (ZelkAudioProcessor& p)
                {
                    // Sharing is left as the fixture had it, while the song's and the pattern's
                    // move-left differ.
                    settingsOf (p).song.globalMoveLeft = true;
                    underLockOf (p, [&] { raw (currentOf (p)).moveLeftWhenNoteReleased = false; });
                },
                [] (ZelkAudioProcessor& p) { settingsOf (p).song.syncGlobalPatternSettings (false); }, 1 },
    StaleCase { "sustain pedal toggles hold mode", [] (ZelkAudioProcessor& p) { settingsOf (p).sustainPedal = 2; },
                [] (ZelkAudioProcessor& p) { processBlock (p, pedalDown()); }, 0 }),
    [] (const testing::TestParamInfo<StaleCase>& testCase)
    {
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

TEST_F (HostParametersTest, theSustainPedalTogglingHoldBackAndForthMovesTheParameterEachBlock)
{
    // The pedal setting 2 makes each pedal-down block toggle hold mode.
    model().sustainPedal = 2;

    // Three presses toggle hold on, off and on again, and the parameter must follow after each
    // block.
    for (const auto expected : { 1, 0, 1 })
    {
        processBlock (processor, pedalDown());
        EXPECT_EQ (valueOf ("holdMode"), expected);
        EXPECT_EQ (song().holdMode, expected == 1);
    }
}

// Raw normalised values that are not exactly 0 or 1 must be replaced with the exact values after a
// push or a program change, and the host told of both.
TEST_F (HostParametersTest, afterAPushOrAProgramChangeEverySwitchReportsExactlyTheModelsValue)
{
    // Gives program 1 a fresh pattern to switch to, with the same values as pattern 0.
    addPattern (model());
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "a push", [this] { push(); } },
        { "a program change", [this] { processor.setCurrentProgram (1); } },
    };

    for (const auto& [what, change] : changes)
    {
        // Raw values that already read as the model's off and on.
        parameterOf (processor, "holdMode").setValueNotifyingHost (0.106f);
        // Set through the notifying setter, so the host hears of these writes; reset() below
        // discards those counts.
        parameterOf (processor, "moveNotesLeft").setValueNotifyingHost (0.798f);
        notifications.reset();

        change();

        EXPECT_EQ (parameterOf (processor, "holdMode").getValue(), 0.0f) << what;
        EXPECT_EQ (parameterOf (processor, "moveNotesLeft").getValue(), 1.0f) << what;
        EXPECT_EQ (notifications.perParameter(), (std::vector<int> { 1, 1, 0, 0, 0, 0, 0 })) << what << ": the host is told";
    }
}

//==============================================================================
TEST_F (HostParametersTest, aPatternChangedUnderNestedLocksOnAnotherThreadReachesTheHostFromThatThreadAfterTheOuterRelease)
{
    // Pattern 1 differs from pattern 0 only in its 6 steps, so the switch must notify steps and
    // nothing else.
    auto& added = addPattern (model());
    underLock ([&] { raw (added).steps = 6; });
    // Starts at -1, so the check below fails if the thread never stores a count.
    std::atomic<int> notificationsInside { -1 };
    std::thread::id notifyingThread;
    notifications.onNotification = [&] (int) { notifyingThread = std::this_thread::get_id(); };
    std::thread::id audioThread;

    std::thread audio ([&]
    {
        audioThread = std::this_thread::get_id();
        // The outer lock is still held when the inner one is released, so the switch's
        // notification must wait for the outer release.
        const AppSettings::ModelLock outer (model());

        {
            const AppSettings::ModelLock inner (model());
            model().engine.setCurrentPatternIndex (1, true);
        }

        // Read while the outer lock is held: notifications sent at the inner release would show
        // here.
        notificationsInside = notifications.total();
    });
    // join makes the thread's writes to notifyingThread and audioThread visible to the checks
    // below.
    audio.join();

    EXPECT_EQ (notificationsInside, 0);
    EXPECT_EQ (notifications.perParameter(), (std::vector<int> { 0, 0, 0, 0, 1, 0, 0 }));
    EXPECT_EQ (notifyingThread, audioThread);
    EXPECT_EQ (valueOf ("steps"), 6);
}

TEST_F (HostParametersTest, aPatternChangeWhileAPushIsUnderWayIsNotOverwrittenByThePushsOlderValues)
{
    song().globalPatternSettings = false;
    auto& next = addPattern (model());
    // The two patterns differ in both steps and gate adjust, so the push has more than one value
    // to send.
    underLock ([&]
    {
        raw (next).steps = 9;
        raw (next).gateAdjust = 60;
        raw (current()).steps = 5;
        raw (current()).gateAdjust = 10;
    });

    // The host's first notification of this push switches to the next pattern, as the audio
    // thread may do at any moment; the push still holds the first pattern's values.
    bool switched = false;
    notifications.onNotification = [this, &switched] (int)
    {
        // std::exchange returns false only on the first call, so the pattern switches once, and
        // the notifications that the switch itself causes do not switch again.
        if (! std::exchange (switched, true))
            selectPattern (model(), 1);
    };
    push();

    // The push must not write pattern 0's older values over the newer ones: the parameters end on
    // pattern 1's values and pattern 0 keeps its 5 steps.
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (valueOf ("steps"), 9);
    EXPECT_EQ (valueOf ("gateAdjust"), 60);
    const AppSettings::SongLock lock (model());
    EXPECT_EQ (next.getSteps(), 9);
    EXPECT_EQ (ownSettingsOf (next).gateAdjust, 60);
    EXPECT_EQ (song().getPattern (0)->getSteps(), 5);
}

// A listener that the framework calls before this processor's (it calls the latest added first)
// changes the steps on every notification, so each attempt of the push finds its value stale.
TEST_F (HostParametersTest, aPushThatKeepsFindingTheModelChangedGivesUpAfterAFewAttempts)
{
    // A listener on the steps parameter that flips the current pattern's steps between 3 and 5 on
    // every value change it hears of.
    struct Meddler : juce::AudioProcessorParameter::Listener
    {
        explicit Meddler (AppSettings& s) : settings (s) {}

        // Runs inside the parameter's notification, under the model lock, as a change made from
        // another thread might arrive.
        void parameterValueChanged (int, float) override
        {
            // Without a bound the push would go on as long as this does.
            if (++calls > 1000)
                return;

            const AppSettings::ModelLock lock (settings);
            auto& pattern = *settings.engine.getCurrentPattern();
            pattern.setSteps (pattern.getSteps() == 3 ? 5 : 3);
        }

        void parameterGestureChanged (int, bool) override {}

        AppSettings& settings;
        int calls = 0;
    } meddler (model());

    // Added to the steps parameter only, so only steps notifications reach it.
    auto& steps = parameterOf (processor, "steps");
    steps.addListener (&meddler);
    // 9 steps differ from the parameter's 16, so the push has a value to send and the meddler is
    // called.
    underLock ([this] { raw (current()).steps = 9; });
    push();
    steps.removeListener (&meddler);

    // At least two calls show that the push tried again after finding the steps changed; at most
    // ten show that it stopped.
    EXPECT_GE (meddler.calls, 2) << "the push started again";
    EXPECT_LE (meddler.calls, 10);
}

TEST_F (HostParametersTest, hostAudioAndMessageThreadsTogetherNeverDeadlockAndLeaveTheParametersMirroringTheModel)
{
    song().globalPatternSettings = false;

    // Patterns 1 and 2 get 5 and 6 steps and gate adjust 10 and 20, so every switch between the
    // three patterns changes values.
    for (int i = 1; i < 3; ++i)
    {
        auto& added = addPattern (model());
        underLock ([&]
        {
            raw (added).steps = 4 + i;
            raw (added).gateAdjust = 10 * i;
        });
    }

    model().sustainPedal = 2;
    // Each of the three threads runs this many rounds.
    constexpr int rounds = 300;
    // Counts the threads still running; the last one to finish signals the event.
    std::atomic<int> running { 3 };
    juce::WaitableEvent finished;

    const auto finish = [&] { if (--running == 0) finished.signal(); };

    std::thread audio ([&]
    {
        // Each round toggles hold mode with a pedal block, then switches pattern under the model
        // lock.
        for (int i = 0; i < rounds; ++i)
        {
            processBlock (processor, pedalDown());

            // What a chain advance or a trigger does inside a block.
            const AppSettings::ModelLock lock (model());
            // Cycles through patterns 0, 1 and 2.
            model().engine.setCurrentPatternIndex (i % 3, true);
        }

        finish();
    });

    std::thread host ([&]
    {
        // Gate adjust runs from -100 to 99 and steps from 1 to 16, so every write stays inside its
        // range.
        for (int i = 0; i < rounds; ++i)
        {
            ::setFromHost (processor, "gateAdjust", (float) (i % 200 - 100));
            ::setFromHost (processor, "steps", (float) (1 + i % 16));
        }

        finish();
    });

    std::thread message ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            // Program changes cycle through 1, 2 and 0, while sharing alternates on and off under
            // the song lock.
            processor.setCurrentProgram ((i + 1) % 3);
            const AppSettings::SongLock lock (model());
            model().song.syncGlobalPatternSettings (i % 2 == 0);
        }

        finish();
    });

    // Waits up to 120000 ms for the three threads to signal.
    const auto done = finished.wait (120000);
    EXPECT_TRUE (done) << "the threads deadlocked";

    // Joining deadlocked threads would hang the whole run, so the process ends here instead.
    if (! done)
        std::abort();

    audio.join();
    host.join();
    message.join();

    // Once every thread has finished, the parameters must match the model, whatever order the
    // threads' changes took.
    EXPECT_EQ (parameterValues(), modelValues());
}
