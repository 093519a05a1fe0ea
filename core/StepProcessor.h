#pragma once

#include "QuantisedNote.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

/** The block's event list: every event of one audio block, in block order. */
using EventList = std::vector<MidiMessageEx>;

/** The arpeggiator's time base and the base class of ArpEngine.

    Once per block in which the arpeggiator runs, processSteps() turns the host's transport, the
    sample rate and the block length into steps of a sixteenth note at the effective tempo, each
    cut into 100 ticks (hundredths). It quantises the block's input notes to steps and calls
    processTick() for every tick inside the block with the tick's sample offset.

    The host position only decides where step 0 falls, on the first block after a restart; from
    then on the clock counts samples and reads nothing but the tempo.
*/
class StepProcessor
{
public:
    StepProcessor();
    virtual ~StepProcessor() = default;

    void processSteps (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                       int sampleRate, int numSamples, bool useHostTempo,
                       double bpm, double speed, bool sustainRunArp, EventList& events);

    /** Makes the next processSteps() call a first block, which computes the start wait. */
    void resetClock() noexcept;

    // Input quantising and the pressed keys ------------------------------------------------------
    void quantiseInputNotes (EventList& events);
    void pruneQuantisedNotes (int step);
    bool isNoteStillDown (int note) const noexcept;
    bool isKeyDown (int note) const noexcept;
    int countQuantisedNotes (bool excludeReleasedNoteOns) const noexcept;
    void removeQuantisedNote (int index);

    void addPressedKey (const juce::MidiMessage& noteOn);
    int removePressedKey (const juce::MidiMessage& release);

    static constexpr double noPreviousTempo = -2147483648.0;

    int blockCounter = INT_MIN;
    double tempo = 0.0;
    double secondsPerStep = 0.0;
    double samplesPerMs = 0.0;
    double samplesPerStep = 0.0;
    double previousTempo = noPreviousTempo;
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    int numSamples = 0;
    bool sustainRunArp = false;
    double offlineDelay = 0.0;
    int startPos = 0;
    double blockStartStep = noPreviousTempo;
    double blockEndStep = noPreviousTempo;
    juce::int64 samplePosition = 0;
    int lastTickStep = INT_MIN;
    int lastTickHundredth = INT_MIN;
    std::vector<QuantisedNote> quantisedNotes;
    std::vector<juce::MidiMessage> pressedKeys;

protected:
    virtual void beforeQuantiseInput (EventList&) {}
    virtual void afterQuantiseInput (EventList&) {}
    virtual void processTick (int /*step*/, int /*hundredth*/, int /*sampleOffset*/, EventList&) {}
    virtual void quantisedNotesAdded (int /*oldCount*/, int /*newCount*/) {}

private:
    bool hasQuantisedRelease (int note) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (StepProcessor)
};
