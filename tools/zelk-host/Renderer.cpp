/*
 * Drives a hosted plug-in block by block, as a host's audio callback does. Each block gets a
 * play-head position from the timeline, the queued input MIDI that falls inside it, and a cleared
 * audio buffer. Its MIDI output and peak level are then collected and the transport moves on.
 * Block sizes come from the BlockPlan by block index, and renderUntil cuts the last block short so
 * it ends exactly on the requested sample. Queued input, output and counters persist across
 * blocks, and prepare runs before the first block if the caller has not called it.
 */
#include "Renderer.h"
#include <array>
#include <cmath>

// The sample clock starts where startPpq lies at this tempo and rate, so the two play-head clocks
// agree from the first block on.
Renderer::Renderer (juce::AudioPluginInstance& pluginToDrive, const Timeline& timelineToPlay, const BlockPlan& blockPlan)
    : plugin (pluginToDrive),
      timeline (timelineToPlay),
      plan (blockPlan),
      transportPpq (timelineToPlay.startPpq),
      transportSamples ((juce::int64) std::llround (timelineToPlay.startPpq * timelineToPlay.samplesPerQuarterNote()))
{
    // Reserves MIDI storage up front so ordinary blocks add events without growing the buffer.
    midi.ensureSize (4096);
    // The plug-in reads positions through this play-head during processBlock, and the destructor
    // detaches it before the renderer goes away.
    plugin.setPlayHead (&playHead);
}

Renderer::~Renderer()
{
    if (prepared)
        plugin.releaseResources();

    plugin.setPlayHead (nullptr);
}

void Renderer::addInput (const juce::MidiMessage& message, juce::int64 samplePosition)
{
    // Input is queued by sample position, and fillBlockMidi takes it from the front of that order.
    pendingInput.emplace (samplePosition, message);
}

void Renderer::addInput (const std::vector<TimedMidiMessage>& events)
{
    for (const auto& event : events)
        addInput (event.message, event.samplePosition);
}

void Renderer::prepare()
{
    // The buffer has at least two channels and enough for the wider of input and output, so a
    // single buffer serves both.
    const auto numChannels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    audio.setSize (numChannels, plan.getMaximumSize());
    plugin.prepareToPlay (timeline.sampleRate, plan.getMaximumSize());
    prepared = true;
}

void Renderer::changeSampleRate (double newSampleRate)
{
    // The position keeps its time across the change: 48000 samples at 48000 Hz become 44100 at
    // 44100 Hz. That is why this runs before the rate is overwritten.
    transportSamples = (juce::int64) std::llround ((double) transportSamples * newSampleRate / timeline.sampleRate);
    timeline.sampleRate = newSampleRate;

    // Releasing first pairs every prepareToPlay with a releaseResources.
    if (prepared)
        plugin.releaseResources();

    prepare();
}

Renderer::Block Renderer::renderNextBlock()
{
    return renderBlock (plan.sizeOfBlock (renderedBlocks));
}

void Renderer::renderUntil (juce::int64 endSample, const BlockCallback& beforeEachBlock)
{
    while (renderedSamples < endSample)
    {
        // Example with fixed blocks of 512 and endSample 1200 from 0: the blocks are 512, 512 and
        // 176 samples.
        const auto numSamples = (int) juce::jmin ((juce::int64) plan.sizeOfBlock (renderedBlocks), endSample - renderedSamples);

        if (beforeEachBlock != nullptr)
            beforeEachBlock (*this, { renderedBlocks, renderedSamples, numSamples });

        renderBlock (numSamples);
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Renderer::getNextBlockPosition() const
{
    using Report = Timeline::PositionReport;

    // With none, the plug-in sees no position at all. With full, it also gets tempo, meter, bar
    // position and loop points. Any other report gives only the sample clock, seconds, the play
    // state and whether a loop exists.
    if (timeline.report == Report::none)
        return {};

    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (transportSamples);
    info.setTimeInSeconds ((double) transportSamples / timeline.sampleRate);
    info.setIsPlaying (timeline.playing);
    info.setIsLooping (timeline.loop.has_value());

    if (timeline.report == Report::full)
    {
        info.setBpm (timeline.bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { Timeline::beatsPerBar, 4 });
        info.setPpqPosition (transportPpq);
        // With beatsPerBar 4, ppq 9.5 gives a last bar start of 8.
        info.setPpqPositionOfLastBarStart (std::floor (transportPpq / Timeline::beatsPerBar) * Timeline::beatsPerBar);

        if (timeline.loop.has_value())
            info.setLoopPoints (*timeline.loop);
    }

    return info;
}

Renderer::Block Renderer::renderBlock (int numSamples)
{
    if (! prepared)
        prepare();

    const Block block { renderedBlocks, renderedSamples, numSamples };

    playHead.setPosition (getNextBlockPosition());
    fillBlockMidi (block);

    // This is a view on the first numSamples of the preallocated buffer, so short blocks reuse it.
    juce::AudioBuffer<float> blockAudio (audio.getArrayOfWritePointers(), audio.getNumChannels(), numSamples);
    blockAudio.clear();
    // The same midi buffer carries input in and the plug-in's output back, and collectBlockOutput
    // reads it after processing.
    plugin.processBlock (blockAudio, midi);

    collectBlockOutput (block, blockAudio);
    advanceTransport (numSamples);

    renderedSamples += numSamples;
    ++renderedBlocks;
    return block;
}

void Renderer::fillBlockMidi (const Block& block)
{
    midi.clear();

    // Late events (before the block's start) go out at its first sample; a block of zero samples
    // takes only those.
    const auto end = block.startSample + block.numSamples;

    // Example for a block of 512 from 1024: an event queued at 1000 goes at offset 0 and one at
    // 1300 at offset 276. One at 1536 waits for the next block.
    for (auto it = pendingInput.begin(); it != pendingInput.end() && it->first < end; it = pendingInput.erase (it))
        midi.addEvent (it->second, (int) juce::jmax ((juce::int64) 0, it->first - block.startSample));
}

void Renderer::collectBlockOutput (const Block& block, const juce::AudioBuffer<float>& blockAudio)
{
    // Output positions become absolute by adding the block's start sample.
    for (const auto metadata : midi)
        output.push_back ({ metadata.getMessage(), block.startSample + metadata.samplePosition });

    // The peak is a running maximum over all channels and every rendered block.
    if (block.numSamples > 0)
        outputPeak = juce::jmax (outputPeak, blockAudio.getMagnitude (0, block.numSamples));
}

std::vector<TimedMidiMessage> Renderer::getOutputWithNotesEnded() const
{
    // Note-ons not yet ended, by channel and note.
    std::array<std::array<int, 128>, 16> sounding {};

    for (const auto& event : output)
    {
        const auto& m = event.message;

        if (! m.isNoteOnOrOff())
            continue;

        // MIDI channels 1 to 16 map to rows 0 to 15. A note-off with nothing sounding leaves the
        // count at 0.
        auto& count = sounding[(size_t) m.getChannel() - 1][(size_t) m.getNoteNumber()];
        count = m.isNoteOn() ? count + 1 : juce::jmax (0, count - 1);
    }

    auto ended = output;

    // One note-off is added per unmatched note-on, placed at the end of everything rendered. A
    // note struck twice and ended once therefore gets one more.
    for (size_t channel = 0; channel < sounding.size(); ++channel)
        for (size_t note = 0; note < sounding[channel].size(); ++note)
            for (int i = 0; i < sounding[channel][note]; ++i)
                ended.push_back ({ juce::MidiMessage::noteOff ((int) channel + 1, (int) note), renderedSamples });

    return ended;
}

void Renderer::advanceTransport (int numSamples)
{
    // A stopped transport keeps its position however many samples are rendered.
    if (! timeline.playing)
        return;

    const auto previousPpq = transportPpq;
    transportSamples += numSamples;
    // At 24000 samples per quarter note, a block of 512 advances ppq by about 0.0213.
    transportPpq += numSamples / timeline.samplesPerQuarterNote();

    if (! timeline.loop.has_value())
        return;

    const auto& loop = *timeline.loop;
    const auto loopLength = loop.ppqEnd - loop.ppqStart;

    // Like most hosts, the transport only loops once it is inside the loop, and it jumps back at
    // a block start: a block that crosses the loop end runs past it.
    if (loopLength > 0.0 && previousPpq < loop.ppqEnd && transportPpq >= loop.ppqEnd)
    {
        // Example with a loop from 4 to 8: a block that ends at 8.5 puts the transport at 4.5, and
        // the sample clock is recomputed from that ppq.
        transportPpq = loop.ppqStart + std::fmod (transportPpq - loop.ppqEnd, loopLength);
        transportSamples = (juce::int64) std::llround (transportPpq * timeline.samplesPerQuarterNote());
    }
}
