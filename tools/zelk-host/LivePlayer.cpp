#include "LivePlayer.h"

LivePlayer::LivePlayer (juce::AudioPluginInstance& plugin, const Timeline& timeline, int blockSize,
                        const juce::Array<int>& chord, int velocity)
    // At most 15 characters: the system keeps a longer name from no thread, and a probe or a
    // debugger finds the audio thread by it.
    : juce::Thread ("Zelk audio"), renderer (plugin, timeline, BlockPlan::fixed (blockSize))
{
    for (auto note : chord)
        renderer.addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);

    renderer.prepare();
}

LivePlayer::~LivePlayer()
{
    stop();
}

void LivePlayer::start()
{
    startThread (juce::Thread::Priority::high);
}

void LivePlayer::stop()
{
    stopThread (2000);
}

void LivePlayer::run()
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto sampleRate = renderer.getTimeline().sampleRate;

    while (! threadShouldExit())
    {
        renderer.renderNextBlock();
        ++renderedBlocks;

        // Each block is due when the samples before it have been heard.
        const auto due = started + (double) renderer.getRenderedSamples() * 1000.0 / sampleRate;
        const auto remaining = due - juce::Time::getMillisecondCounterHiRes();

        if (remaining >= 1.0)
            wait ((int) remaining);
    }
}
