#pragma once

#include "Renderer.h"
#include <atomic>

/** Plays a hosted plug-in on a thread of its own, as a host's audio thread does while its
    transport runs: block after block at the pace of the wall clock, with a chord held from the
    first block on, until it is stopped. The message thread meanwhile stays free for the
    plug-in's editor. */
class LivePlayer : private juce::Thread
{
public:
    /** Prepares the plug-in; the plug-in must outlive the player. */
    LivePlayer (juce::AudioPluginInstance& plugin, const Timeline& timeline, int blockSize,
                const juce::Array<int>& chord, int velocity = 100);
    /** Stops playing and releases the plug-in. */
    ~LivePlayer() override;

    void start();
    void stop();

    juce::int64 getRenderedBlocks() const noexcept    { return renderedBlocks.load(); }

private:
    void run() override;

    Renderer renderer;
    std::atomic<juce::int64> renderedBlocks { 0 };

    JUCE_DECLARE_NON_COPYABLE (LivePlayer)
};
