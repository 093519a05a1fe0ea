#pragma once

#include "BlockPlan.h"
#include "SettablePlayHead.h"
#include "TimedMidiMessage.h"
#include "Timeline.h"
#include <functional>
#include <map>
#include <vector>

/** Drives a hosted plug-in block by block as a host's audio thread would: a stereo buffer, the
    block's MIDI with each input event at its offset inside the block, and a play head that follows
    the timeline. It collects every output event at its absolute sample position.

    Tests can act between blocks: either call renderNextBlock() themselves and change whatever
    they like in between, or pass a callback to renderUntil(). Anything changed before a block
    (timeline, parameters, state, input, sample rate) applies to that block. */
class Renderer
{
public:
    struct Block
    {
        juce::int64 index = 0;
        juce::int64 startSample = 0;
        int numSamples = 0;
    };

    using BlockCallback = std::function<void (Renderer&, const Block&)>;

    /** Installs the play head; the plug-in must outlive the renderer. */
    Renderer (juce::AudioPluginInstance& plugin, const Timeline& timeline, const BlockPlan& plan);
    /** Releases the plug-in's resources and removes the play head. */
    ~Renderer();

    /** Queues an input event. Events at the same position keep the order in which they were
        added; an event before the next block's start is sent at the start of the next block. */
    void addInput (const juce::MidiMessage& message, juce::int64 samplePosition);
    void addInput (const std::vector<TimedMidiMessage>& events);

    /** Calls prepareToPlay with the timeline's sample rate and the plan's largest block. */
    void prepare();
    /** Releases the plug-in and prepares it again at the new rate, as hosts do. The transport's
        time in samples is rescaled; its musical position carries on. */
    void changeSampleRate (double newSampleRate);

    /** Renders the plan's next block. */
    Block renderNextBlock();
    /** Renders plan blocks until endSample, cutting the last block short to end there exactly;
        the callback runs before each block. */
    void renderUntil (juce::int64 endSample, const BlockCallback& beforeEachBlock = {});

    Timeline& getTimeline() noexcept                                  { return timeline; }
    SettablePlayHead& getPlayHead() noexcept                          { return playHead; }
    juce::AudioPluginInstance& getPlugin() noexcept                   { return plugin; }
    juce::int64 getRenderedSamples() const noexcept                   { return renderedSamples; }
    juce::int64 getRenderedBlocks() const noexcept                    { return renderedBlocks; }
    const std::vector<TimedMidiMessage>& getOutput() const noexcept   { return output; }
    /** The output with a note-off at the end of what was rendered for every note still
        sounding there, in the order of their channels and notes: a list or a file of it ends
        every note it starts. */
    std::vector<TimedMidiMessage> getOutputWithNotesEnded() const;
    /** The largest absolute sample value the plug-in has written so far. */
    float getOutputPeak() const noexcept                              { return outputPeak; }

    /** The position the play head reports for the next block. */
    juce::Optional<juce::AudioPlayHead::PositionInfo> getNextBlockPosition() const;

private:
    Block renderBlock (int numSamples);
    void fillBlockMidi (const Block& block);
    void collectBlockOutput (const Block& block, const juce::AudioBuffer<float>& audio);
    void advanceTransport (int numSamples);

    juce::AudioPluginInstance& plugin;
    Timeline timeline;
    BlockPlan plan;
    SettablePlayHead playHead;

    std::multimap<juce::int64, juce::MidiMessage> pendingInput;
    std::vector<TimedMidiMessage> output;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;

    juce::int64 renderedSamples = 0;
    juce::int64 renderedBlocks = 0;
    double transportPpq = 0.0;
    juce::int64 transportSamples = 0;
    float outputPeak = 0.0f;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (Renderer)
};
