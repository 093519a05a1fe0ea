#include "ZelkPluginTest.h"
#include "zelk-host/EventFormatter.h"
#include <functional>
#include <map>
#include <random>

// Host conformance through the real VST3 interface. A chord is held and the arpeggio plays while
// the host does what hosts do between blocks: it changes the sample rate and prepares again,
// sends blocks of any size (none at all included), reports no position, no tempo or a useless
// one, jumps, loops, starts and stops the transport, restores states mid-phrase and moves every
// parameter. In every case:
//   - every output event lies inside its block (a block of zero samples has no room for one);
//   - no block carries more than the pattern can play in the steps it spans, plus the notes
//     that were sounding when it began (no message storm);
//   - per channel and note, no note-off comes before its note-on, and once the chord is released
//     and the arpeggiator has stopped, no note is left sounding and nothing more goes out.

namespace
{
    // Four steps that keep many notes in flight: a row of eight notes repeated three times, a
    // gate across steps with a controller value, a late row of short repeats and a gate of a
    // whole bar, so that each of its notes still sounds when the row starts it three more times.
    const char* const conformanceSong = R"(<?xml version="1.0" encoding="UTF-8"?>
<zelk-song version="1.0.0" id="3f1c9a7e-5b2d-4e88-9c61-0a7d4b2e6f15" name="Conformance" bpm="120.0" speed="1.0"
           holdMode="0" globalPatternSettings="0" offlineDelaySteps="25" startPos="2" currentPattern="0">
  <pattern id="a6e2d4c8-1f3b-4a57-8e90-5c7b1d3f9e24" name="Dense" steps="4" moveLeftWhenNoteReleased="1"
           noteNotFound="4" notePriority="1" shuffle="0" gateAdjust="0" adjustNoteLengthForOffsets="1">
    <row no="0" vel="100" repeat="3">
      <col no="0" note="1"/><col no="1" note="2"/><col no="2" note="3"/><col no="3" note="4"/>
      <col no="4" note="1" trans="12"/><col no="5" note="2" trans="12"/><col no="6" note="3" trans="12"/><col no="7" note="4" trans="12"/>
    </row>
    <row no="1" vel="90" gate="250"><col no="0" note="2"/><cc cc="7" value="100"/></row>
    <row no="2" vel="80" gate="40" startOffset="50" repeat="2"><col no="0" note="3" trans="-12"/></row>
    <row no="3" vel="127" gate="1600"><col no="0" note="4"/></row>
  </pattern>
</zelk-song>
)";

    constexpr int chord[] = { 60, 64, 67, 71 };
    constexpr int inputVelocity = 33;

    // What one row can send at most: eight columns of three repeats, each a note-on and a
    // note-off, and the controller values of the songs used here (one a row at most).
    constexpr int maxNotesPerRow = 8 * 3;
    constexpr int maxControllersPerRow = 1;

    // The fastest tempo the clock runs at until the host reports a faster one: the songs' own
    // (the demo song's is 130 bpm). The bound on a block's events counts steps at the fastest
    // tempo and the lowest sample rate a run has seen.
    constexpr double songTempo = 130.0;

    bool isUsableTempo (const juce::Optional<double>& bpm)
    {
        return bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0;
    }

    /** The play head the plug-in sees: the renderer's transport, with what a case changes on
        top (a tempo that a host should never send, a jump of the musical position). */
    class HostView : public juce::AudioPlayHead
    {
    public:
        explicit HostView (const juce::AudioPlayHead& transportToShow) : transport (transportToShow) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            auto position = transport.getPosition();

            if (! position.hasValue())
                return position;

            if (const auto ppq = position->getPpqPosition(); ppq.hasValue())
                position->setPpqPosition (*ppq + ppqShift);

            if (bpm.has_value())
                position->setBpm (*bpm);

            return position;
        }

        double ppqShift = 0.0;
        std::optional<double> bpm;

    private:
        const juce::AudioPlayHead& transport;
    };

    /** One render with the invariants checked after every block. */
    class HostRun
    {
    public:
        using Action = std::function<void (HostRun&, const Renderer::Block&)>;

        HostRun (HostedPlugin& pluginToRun, const Timeline& timeline, const BlockPlan& plan, unsigned seed)
            : plugin (pluginToRun),
              renderer (pluginToRun.getInstance(), timeline, plan),
              view (renderer.getPlayHead()),
              random (seed),
              lowestRate (timeline.sampleRate)
        {
            renderer.prepare();
            plugin.getInstance().setPlayHead (&view);
        }

        ~HostRun()
        {
            plugin.getInstance().setPlayHead (nullptr);
        }

        void pressChord (juce::int64 sample)
        {
            for (auto note : chord)
                renderer.addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) inputVelocity), sample);
        }

        void releaseChord (juce::int64 sample)
        {
            for (auto note : chord)
                renderer.addInput (juce::MidiMessage::noteOff (1, note), sample);
        }

        /** Renders for about the given time at the current rate, the action before each block. */
        void renderFor (double seconds, const Action& action)
        {
            const auto end = renderer.getRenderedSamples() + (juce::int64) (seconds * renderer.getTimeline().sampleRate);

            renderer.renderUntil (end, [this, &action] (Renderer& r, const Renderer::Block& block)
            {
                checkLastBlock();

                if (action != nullptr)
                    action (*this, block);

                beginBlock (r, block);
            });

            checkLastBlock();
        }

        juce::int64 eventsSince (size_t firstEvent) const    { return (juce::int64) (renderer.getOutput().size() - firstEvent); }

        int countArpeggioNoteOns() const
        {
            return (int) std::count_if (renderer.getOutput().begin(), renderer.getOutput().end(), [] (const TimedMidiMessage& e)
            {
                return e.message.isNoteOn() && e.message.getVelocity() != inputVelocity;
            });
        }

        /** Every (channel, note) still sounding, as text; empty when none is. */
        std::string describeSoundingNotes() const
        {
            std::string text;

            for (const auto& [key, count] : sounding)
                if (count != 0)
                    text += "ch " + std::to_string (key.first) + " note " + std::to_string (key.second)
                          + " x" + std::to_string (count) + "; ";

            return text;
        }

        void changeSampleRate (double rate)
        {
            renderer.changeSampleRate (rate);
            lowestRate = juce::jmin (lowestRate, rate);
        }

        HostedPlugin& plugin;
        Renderer renderer;
        HostView view;
        std::mt19937 random;

    private:
        void beginBlock (Renderer& r, const Renderer::Block& block)
        {
            // What the plug-in will be shown for this block, for the bound on its events.
            const auto position = view.getPosition();

            if (position.hasValue() && isUsableTempo (position->getBpm()))
                fastestTempo = juce::jmax (fastestTempo, *position->getBpm());

            current = block;
            firstEventOfBlock = r.getOutput().size();
            soundingAtBlockStart = countSounding();
            hasBlock = true;
        }

        void checkLastBlock()
        {
            if (! hasBlock)
                return;

            hasBlock = false;
            const auto& output = renderer.getOutput();

            for (auto i = firstEventOfBlock; i < output.size(); ++i)
            {
                const auto offset = output[i].samplePosition - current.startSample;

                if (offset < 0 || offset >= current.numSamples)
                    fail ("an event at offset " + std::to_string (offset) + " of a block of "
                          + std::to_string (current.numSamples) + ": " + EventFormatter::describeMessage (output[i].message).toStdString());

                followNote (output[i]);
            }

            const auto bound = maxEventsInBlock();

            if (eventsSince (firstEventOfBlock) > bound)
                fail (std::to_string (eventsSince (firstEventOfBlock)) + " events in a block of "
                      + std::to_string (current.numSamples) + " samples, more than " + std::to_string (bound));
        }

        /** The pattern's most in the steps the block spans (the clock hands on no more than one
            tick a sample plus a step's worth), the notes sounding at its start ending, and the
            input passing through. */
        juce::int64 maxEventsInBlock() const
        {
            const auto samplesPerStep = lowestRate * 15.0 / fastestTempo;
            const auto stepsSpanned = juce::jmin (current.numSamples / samplesPerStep, (current.numSamples + 100) / 100.0);
            const auto rowStarts = (juce::int64) std::floor (stepsSpanned) + 2;
            return rowStarts * (2 * maxNotesPerRow + maxControllersPerRow) + soundingAtBlockStart + 2 * (juce::int64) std::size (chord);
        }

        void followNote (const TimedMidiMessage& event)
        {
            const auto& m = event.message;

            if (! m.isNoteOnOrOff())
                return;

            auto& count = sounding[{ m.getChannel(), m.getNoteNumber() }];
            count += m.isNoteOn() ? 1 : -1;

            if (count < 0)
            {
                fail ("a note-off before its note-on at sample " + std::to_string (event.samplePosition) + ": "
                      + EventFormatter::describeMessage (m).toStdString());
                count = 0;
            }
        }

        juce::int64 countSounding() const
        {
            juce::int64 total = 0;

            for (const auto& entry : sounding)
                total += entry.second;

            return total;
        }

        void fail (const std::string& what)
        {
            // The first few are enough to see what went wrong.
            if (++failures <= 5)
                ADD_FAILURE() << "block " << current.index << " at sample " << current.startSample << ": " << what;
        }

        Renderer::Block current;
        size_t firstEventOfBlock = 0;
        juce::int64 soundingAtBlockStart = 0;
        bool hasBlock = false;
        std::map<std::pair<int, int>, int> sounding;
        double fastestTempo = songTempo;
        double lowestRate;
        int failures = 0;
    };

    //==============================================================================================
    /** Makes a case's action afresh for each run, so that what it counts starts from nothing. */
    using ActionFactory = std::function<HostRun::Action()>;

    struct HostCase
    {
        const char* name;
        Timeline timeline;
        std::function<BlockPlan()> plan;
        ActionFactory action;
        double holdSeconds = 2.0;
    };

    ActionFactory nothing()
    {
        return [] { return HostRun::Action(); };
    }

    ActionFactory each (HostRun::Action action)
    {
        return [action] { return action; };
    }

    void PrintTo (const HostCase& c, std::ostream* os)    { *os << c.name; }

    std::string nameOf (const testing::TestParamInfo<HostCase>& info)    { return info.param.name; }

    Timeline timelineAt (double rate, bool playing = true)
    {
        Timeline timeline;
        timeline.sampleRate = rate;
        timeline.playing = playing;
        return timeline;
    }

    Timeline reporting (Timeline::PositionReport report)
    {
        Timeline timeline;
        timeline.report = report;
        return timeline;
    }

    Timeline looping (double startPpq, double endPpq)
    {
        Timeline timeline;
        timeline.loop = juce::AudioPlayHead::LoopPoints { startPpq, endPpq };
        return timeline;
    }

    std::function<BlockPlan()> blocksOf (int size)
    {
        return [size] { return BlockPlan::fixed (size); };
    }

    std::function<BlockPlan()> sizesInTurn (std::vector<int> sizes)
    {
        return [sizes] { return BlockPlan::cycle (sizes); };
    }

    /** Sizes from 0 to 8192, a tenth of them empty and most of them small, drawn from the seed. */
    std::function<BlockPlan()> randomSizes (unsigned seed)
    {
        return [seed]
        {
            std::mt19937 random (seed);
            std::vector<int> sizes;

            for (int i = 0; i < 400; ++i)
            {
                const auto kind = std::uniform_int_distribution<int> (0, 9) (random);
                const auto largest = kind == 0 ? 0 : kind < 5 ? 64 : kind < 9 ? 1024 : 8192;
                sizes.push_back (std::uniform_int_distribution<int> (largest == 0 ? 0 : 1, largest) (random));
            }

            return BlockPlan::cycle (sizes);
        };
    }

    /** Runs the action on every n-th block only. */
    ActionFactory everyNthBlock (int n, ActionFactory makeAction)
    {
        return [n, makeAction]
        {
            return [n, action = makeAction()] (HostRun& run, const Renderer::Block& block)
            {
                if (block.index > 0 && block.index % n == 0)
                    action (run, block);
            };
        };
    }

    /** Runs the action only on blocks that start at or after the sample. */
    ActionFactory fromSample (juce::int64 sample, ActionFactory makeAction)
    {
        return [sample, makeAction]
        {
            return [sample, action = makeAction()] (HostRun& run, const Renderer::Block& block)
            {
                if (block.startSample >= sample)
                    action (run, block);
            };
        };
    }

    /** Runs the action once, on the first block that starts at or after the sample. */
    ActionFactory onceAtSample (juce::int64 sample, HostRun::Action action)
    {
        return [sample, action]
        {
            return [sample, action, done = false] (HostRun& run, const Renderer::Block& block) mutable
            {
                if (! done && block.startSample >= sample)
                {
                    done = true;
                    action (run, block);
                }
            };
        };
    }

    ActionFactory reportTempo (double bpm)
    {
        return each ([bpm] (HostRun& run, const Renderer::Block&) { run.view.bpm = bpm; });
    }

    ActionFactory cycleSampleRates (std::vector<double> rates)
    {
        return [rates]
        {
            return [rates, next = (size_t) 0] (HostRun& run, const Renderer::Block&) mutable
            {
                run.changeSampleRate (rates[next++ % rates.size()]);
            };
        };
    }

    HostRun::Action restoreState (std::function<juce::MemoryBlock (HostRun&)> makeState)
    {
        return [makeState] (HostRun& run, const Renderer::Block&) { run.plugin.setPluginState (makeState (run)); };
    }

    //==============================================================================================
    class HostConformance : public ZelkPluginTest,
                            public testing::WithParamInterface<HostCase> {};
}

TEST_P (HostConformance, everyEventLiesInItsBlockAndEveryNoteEnds)
{
    const auto& c = GetParam();
    plugin().setPluginState (bytesOf (conformanceSong));

    HostRun run (plugin(), c.timeline, c.plan(), 20240611u);
    const auto action = c.action();
    run.pressChord (1000);
    run.renderFor (c.holdSeconds, action);
    ASSERT_GT (run.countArpeggioNoteOns(), 8) << "the arpeggio did not play";

    // Late in a block, where at an absurd tempo the clock has passed over the step it falls on.
    run.releaseChord (run.renderer.getRenderedSamples() + 300);
    run.renderFor (1.5, action);

    // By now the arpeggiator has taken the releases and stopped: nothing sounds, nothing follows.
    EXPECT_EQ (run.describeSoundingNotes(), "");

    const auto eventsBefore = run.renderer.getOutput().size();
    run.renderFor (0.5, action);
    EXPECT_EQ (run.eventsSince (eventsBefore), 0) << "the arpeggiator still plays";
}

INSTANTIATE_TEST_SUITE_P (SampleRates, HostConformance, testing::Values (
    HostCase { "at44100", timelineAt (44100.0), blocksOf (512), nothing() },
    HostCase { "at48000", timelineAt (48000.0), blocksOf (512), nothing() },
    HostCase { "at96000", timelineAt (96000.0), blocksOf (512), nothing() },
    HostCase { "at192000", timelineAt (192000.0), blocksOf (512), nothing() },
    HostCase { "changingBetweenBlocks", timelineAt (44100.0), blocksOf (480),
               everyNthBlock (37, cycleSampleRates ({ 192000.0, 96000.0, 44100.0, 48000.0 })) },
    HostCase { "changingWithTheTransportStopped", timelineAt (48000.0, false), blocksOf (333),
               everyNthBlock (41, cycleSampleRates ({ 192000.0, 44100.0, 96000.0, 48000.0 })) },
    HostCase { "preparedAgainAtTheSameRate", timelineAt (48000.0), randomSizes (7u),
               everyNthBlock (29, each ([] (HostRun& run, const Renderer::Block&) { run.changeSampleRate (48000.0); })) }),
    nameOf);

INSTANTIATE_TEST_SUITE_P (BlockSizes, HostConformance, testing::Values (
    HostCase { "blocksOf1", Timeline(), blocksOf (1), nothing(), 0.75 },
    HostCase { "blocksOf7", Timeline(), blocksOf (7), nothing() },
    HostCase { "blocksOf4096", Timeline(), blocksOf (4096), nothing() },
    HostCase { "blocksOf8192", Timeline(), blocksOf (8192), nothing() },
    HostCase { "emptyBlocksBetween", Timeline(), sizesInTurn ({ 0, 512, 0, 0, 37, 0 }), nothing() },
    HostCase { "randomSizesSeed1", Timeline(), randomSizes (1u), nothing() },
    HostCase { "randomSizesSeed2", timelineAt (96000.0), randomSizes (2u), nothing() },
    HostCase { "randomSizesSeed3", timelineAt (44100.0, false), randomSizes (3u), nothing() }),
    nameOf);

INSTANTIATE_TEST_SUITE_P (PlayHeads, HostConformance, testing::Values (
    HostCase { "noPlayHead", Timeline(), blocksOf (512),
               each ([] (HostRun& run, const Renderer::Block&) { run.plugin.getInstance().setPlayHead (nullptr); }) },
    HostCase { "noPosition", reporting (Timeline::PositionReport::none), blocksOf (512), nothing() },
    HostCase { "noTempo", reporting (Timeline::PositionReport::withoutTempo), blocksOf (512), nothing() },
    HostCase { "tempoZero", Timeline(), blocksOf (512), reportTempo (0.0) },
    HostCase { "tempoNaN", Timeline(), blocksOf (512), reportTempo (std::nan ("")) },
    HostCase { "tempoNegative", Timeline(), blocksOf (512), reportTempo (-120.0) },
    HostCase { "tempoInfinite", Timeline(), blocksOf (512), reportTempo (std::numeric_limits<double>::infinity()) },
    HostCase { "tempoUnusableNowAndThen", Timeline(), randomSizes (4u),
               each ([] (HostRun& run, const Renderer::Block&)
               {
                   const double tempos[] = { 0.0, std::nan (""), -1.0, 97.0, 140.0 };
                   run.view.bpm = tempos[std::uniform_int_distribution<int> (0, 4) (run.random)];
               }) },
    HostCase { "tempoChangingEveryBlock", Timeline(), randomSizes (5u),
               each ([] (HostRun& run, const Renderer::Block&)
               {
                   run.renderer.getTimeline().bpm = std::uniform_real_distribution<double> (40.0, 300.0) (run.random);
               }) },
    HostCase { "tempoAbsurd", Timeline(), blocksOf (512),
               each ([] (HostRun& run, const Renderer::Block& block)
               {
                   // Stretches at a tempo of many ticks a sample, and back.
                   run.renderer.getTimeline().bpm = (block.index / 20) % 2 == 1 ? 1.0e6 : 120.0;
               }) },
    HostCase { "tempoAbsurdInLongBlocks", Timeline(), randomSizes (6u),
               each ([] (HostRun& run, const Renderer::Block& block)
               {
                   run.renderer.getTimeline().bpm = (block.index / 7) % 2 == 1 ? 5.0e4 : 133.0;
               }) }),
    nameOf);

INSTANTIATE_TEST_SUITE_P (Transport, HostConformance, testing::Values (
    HostCase { "jumpsForwardAndBack", Timeline(), blocksOf (512),
               everyNthBlock (23, each ([] (HostRun& run, const Renderer::Block&)
               {
                   run.view.ppqShift += std::uniform_real_distribution<double> (-40.0, 40.0) (run.random);
               })) },
    HostCase { "loopsOfHalfABeat", looping (1.0, 1.5), blocksOf (512), nothing() },
    HostCase { "loopsOfABar", looping (0.0, 4.0), randomSizes (8u), nothing() },
    HostCase { "startsAndStops", Timeline(), blocksOf (512),
               everyNthBlock (31, each ([] (HostRun& run, const Renderer::Block&)
               {
                   run.renderer.getTimeline().playing = ! run.renderer.getTimeline().playing;
               })) },
    HostCase { "startsLate", timelineAt (48000.0, false), blocksOf (256),
               onceAtSample (30000, [] (HostRun& run, const Renderer::Block&) { run.renderer.getTimeline().playing = true; }) }),
    nameOf);

INSTANTIATE_TEST_SUITE_P (StateRestores, HostConformance, testing::Values (
    HostCase { "theSameState", Timeline(), blocksOf (512),
               everyNthBlock (50, each ([] (HostRun& run, const Renderer::Block&)
               {
                   // The way a host does it: the instance's own state, as the host stores it.
                   juce::MemoryBlock state;
                   run.plugin.getInstance().getStateInformation (state);
                   run.plugin.getInstance().setStateInformation (state.getData(), (int) state.getSize());
               })) },
    HostCase { "theDemoSong", Timeline(), blocksOf (512),
               onceAtSample (48000, restoreState ([] (HostRun&)
               {
                   juce::MemoryBlock song;
                   juce::File (ZELK_DEMO_SONG).loadFileAsData (song);
                   return song;
               })) },
    HostCase { "aForeignDocument", Timeline(), blocksOf (512),
               onceAtSample (48000, restoreState ([] (HostRun&)
               {
                   return bytesOf ("<?xml version=\"1.0\"?><preset format=\"other\"><param id=\"cutoff\" value=\"0.5\"/></preset>");
               })) },
    HostCase { "aTruncatedSong", Timeline(), blocksOf (512),
               onceAtSample (48000, restoreState ([] (HostRun&)
               {
                   return bytesOf (juce::String (conformanceSong).substring (0, 700));
               })) },
    HostCase { "randomBytes", Timeline(), blocksOf (512),
               fromSample (48000, everyNthBlock (40, each (restoreState ([] (HostRun& run)
               {
                   juce::MemoryBlock bytes (2048);

                   for (size_t i = 0; i < bytes.getSize(); ++i)
                       bytes[i] = (char) std::uniform_int_distribution<int> (0, 255) (run.random);

                   return bytes;
               })))) }),
    nameOf);

namespace
{
    /** One of the plug-in's own parameters and how many values it takes. */
    struct Sweep
    {
        const char* id;
        int numValues;
    };

    const Sweep sweeps[] = { { "holdMode", 2 }, { "moveNotesLeft", 2 }, { "notePriority", 3 }, { "notFound", 4 },
                             { "steps", 16 }, { "gateAdjust", 201 }, { "shuffle", 101 } };

    /** Every value up and down again, one a block, then back to where it was: hold mode left on
        would keep the arpeggio playing after the release. */
    ActionFactory sweepThrough (Sweep sweep)
    {
        return [sweep]
        {
            return [sweep, original = std::optional<float>()] (HostRun& run, const Renderer::Block& block) mutable
            {
                auto* parameter = run.plugin.findParameter (sweep.id);
                ASSERT_NE (parameter, nullptr);

                if (! original.has_value())
                    original = parameter->getValue();

                const auto last = (juce::int64) sweep.numValues - 1;
                const auto b = block.index;

                if (b <= 2 * last)
                    parameter->setValueNotifyingHost ((float) (b <= last ? b : 2 * last - b) / (float) last);
                else if (b == 2 * last + 1)
                    parameter->setValueNotifyingHost (*original);
            };
        };
    }

    /** A random parameter to a random value every block, then all of them to their defaults. */
    ActionFactory randomParameterChanges (juce::int64 untilSample)
    {
        return each ([untilSample] (HostRun& run, const Renderer::Block& block)
        {
            if (block.startSample >= untilSample)
            {
                for (const auto& sweep : sweeps)
                    if (auto* parameter = run.plugin.findParameter (sweep.id))
                        parameter->setValueNotifyingHost (parameter->getDefaultValue());

                return;
            }

            const auto& sweep = sweeps[std::uniform_int_distribution<size_t> (0, std::size (sweeps) - 1) (run.random)];

            if (auto* parameter = run.plugin.findParameter (sweep.id))
                parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (run.random));
        });
    }

    std::vector<HostCase> parameterSweeps()
    {
        std::vector<HostCase> cases;

        for (const auto& sweep : sweeps)
            cases.push_back ({ sweep.id, Timeline(), blocksOf (128), sweepThrough (sweep) });

        cases.push_back ({ "random", Timeline(), randomSizes (9u), randomParameterChanges (72000) });
        return cases;
    }
}

INSTANTIATE_TEST_SUITE_P (ParameterSweeps, HostConformance, testing::ValuesIn (parameterSweeps()), nameOf);
