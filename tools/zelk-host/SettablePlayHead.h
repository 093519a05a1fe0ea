#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The host's transport as the plug-in sees it: whatever position was set last, or no position
    at all. The renderer sets it before each block on the thread that calls processBlock, which is
    also the thread on which the hosted plug-in asks for it, so it needs no lock. */
class SettablePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override    { return position; }
    void setPosition (const juce::Optional<PositionInfo>& newPosition)  { position = newPosition; }

private:
    juce::Optional<PositionInfo> position;
};
