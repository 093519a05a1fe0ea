/*
 * Runs the arpeggiator as a plug-in. processBlock gathers the block's MIDI into blockEvents,
 * tracking pressed keys and holding back controllers that the current pattern sets itself. It then
 * runs the engine over the events and writes them back with offsets clamped into the block. Seven
 * host parameters mirror the current pattern's settings both ways: a host change goes through
 * parameterValueChanged into the model, and a pattern change comes back through onPatternChanged
 * into updateParametersFromPattern. Host programs map to patterns, and the saved state is the
 * song's XML document.
 */
#include "ZelkAudioProcessor.h"
#include "editor/ZelkAudioProcessorEditor.h"

namespace
{
    // Room for every event of a busy block; reserved up front so that the audio thread does not
    // allocate in steady state.
    constexpr size_t blockEventCapacity = 4096;

    // Choice index to model code. The not-found codes are not in menu order: 1 play as 1,
    // 2 previous pressed, 4 cycle pressed, 3 don't play.
    constexpr int notePriorityCodes[] = { 1, 2, 3 };
    constexpr int notFoundCodes[] = { 1, 2, 4, 3 };

    template <size_t size>
    int indexOfCode (const int (&codes)[size], int code)
    {
        for (size_t i = 0; i < size; ++i)
            if (codes[i] == code)
                return (int) i;

        return -1;
    }

    template <size_t size>
    int codeAt (const int (&codes)[size], int index)
    {
        // An index outside the table gives -1, which callers reject with their greater-than-zero
        // check.
        return juce::isPositiveAndBelow (index, (int) size) ? codes[index] : -1;
    }
}

ZelkAudioProcessor::ZelkAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    blockEvents.reserve (blockEventCapacity);

    holdMode = new juce::AudioParameterBool ({ "holdMode", 1 }, "Hold mode", false);
    moveNotesLeft = new juce::AudioParameterBool ({ "moveNotesLeft", 1 }, "Move notes left", true);
    notePriority = new juce::AudioParameterChoice ({ "notePriority", 1 }, "Note priority",
                                                   juce::StringArray { "Low to high", "High to low", "Order pressed" }, 0);
    notFound = new juce::AudioParameterChoice ({ "notFound", 1 }, "Not found",
                                               juce::StringArray { "Play as 1", "Prev pressed", "Cycle pressed", "Don't play" }, 0);
    // These ranges clamp the values that updateParametersFromPattern writes into the parameters.
    steps = new juce::AudioParameterInt ({ "steps", 1 }, "Steps", 1, 16, 16);
    gateAdjust = new juce::AudioParameterInt ({ "gateAdjust", 1 }, "Gate adjust", -100, 100, 0);
    shuffle = new juce::AudioParameterInt ({ "shuffle", 1 }, "Shuffle", 0, 100, 0);

    // Pulls the new pattern's values into the parameters whenever the settings report a pattern
    // change.
    appSettings.onPatternChanged = [this] { updateParametersFromPattern(); };

    // This order fixes the parameter indices 0 to 6 that parameterValueChanged looks up through
    // getParameters().
    juce::AudioProcessorParameter* const parameters[] = { holdMode, moveNotesLeft, notePriority, notFound,
                                                          steps, gateAdjust, shuffle };

    for (auto* parameter : parameters)
        parameter->addListener (this);

    for (auto* parameter : parameters)
        addParameter (parameter);
}

ZelkAudioProcessor::~ZelkAudioProcessor() = default;

const juce::String ZelkAudioProcessor::getName() const   { return "Zelk"; }
void ZelkAudioProcessor::prepareToPlay (double, int)      {}
void ZelkAudioProcessor::releaseResources()              {}
double ZelkAudioProcessor::getTailLengthSeconds() const  { return 0.0; }
bool ZelkAudioProcessor::acceptsMidi() const             { return true; }
bool ZelkAudioProcessor::producesMidi() const            { return true; }
bool ZelkAudioProcessor::isMidiEffect() const            { return false; }
bool ZelkAudioProcessor::hasEditor() const               { return true; }

juce::AudioProcessorEditor* ZelkAudioProcessor::createEditor()
{
    return new ZelkAudioProcessorEditor (*this);
}

bool ZelkAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    // The plug-in makes no sound, so only plain mono or stereo outputs are accepted.
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void ZelkAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();

    // With no input bus the loop starts at channel 0 and silences every output channel.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* host = getPlayHead())
        position = host->getPosition();

    // One lock covers collecting, processing and writing, so the controller mask and the engine
    // see the same current pattern.
    AppSettings::ModelLock lock (appSettings);

    collectInputEvents (midi);
    // The sample rate is truncated to an integer, so 44100.0 stays 44100 but a rate with a
    // fraction loses it.
    appSettings.engine.processBlock (position, (int) getSampleRate(), numSamples, blockEvents);
    writeOutputEvents (midi, numSamples);
}

void ZelkAudioProcessor::collectInputEvents (const juce::MidiBuffer& midi)
{
    auto& engine = appSettings.engine;
    // The mask is read once per block, before any input is handled.
    const auto heldBackControllers = engine.getCurrentPattern()->getUsedCcMask();

    blockEvents.clear();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        // Keys are tracked before the controller filter, and note messages are never held back, so
        // every note reaches the engine.
        if (MidiMessageEx::isRelease (message))
            engine.removePressedKey (message);
        else if (MidiMessageEx::isNoteOn (message))
            engine.addPressedKey (message);

        // Masking to 7 bits keeps the bitset index in range; an input value for a controller the
        // pattern sets is dropped and never reaches the output.
        if (message.isController() && heldBackControllers[(size_t) (message.getControllerNumber() & 0x7f)])
            continue;

        blockEvents.emplace_back (message);
    }
}

void ZelkAudioProcessor::writeOutputEvents (juce::MidiBuffer& midi, int numSamples) const
{
    midi.clear();

    // The host must never see an offset outside the block.
    const auto lastSample = juce::jmax (0, numSamples - 1);

    for (const auto& event : blockEvents)
        midi.addEvent (event.message, juce::jlimit (0, lastSample, event.samplePosition));
}

//==============================================================================
int ZelkAudioProcessor::getNumPrograms()
{
    AppSettings::ModelLock lock (appSettings);
    // Each pattern is one host program.
    return appSettings.song.patterns.size();
}

int ZelkAudioProcessor::getCurrentProgram()
{
    AppSettings::ModelLock lock (appSettings);
    return appSettings.engine.getCurrentPatternIndex();
}

void ZelkAudioProcessor::setCurrentProgram (int index)
{
    AppSettings::ModelLock lock (appSettings);

    // An index past the last pattern wraps to 0, so with 3 patterns index 5 selects pattern 0; a
    // negative index is ignored by the engine.
    if (index > appSettings.song.patterns.size() - 1)
        index = 0;

    appSettings.engine.setCurrentPatternIndex (index, true);
}

const juce::String ZelkAudioProcessor::getProgramName (int index)
{
    AppSettings::ModelLock lock (appSettings);
    // An index out of range reads the first pattern's name.
    return appSettings.song.getPattern (index)->name;
}

void ZelkAudioProcessor::changeProgramName (int, const juce::String&)
{
}

//==============================================================================
void ZelkAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> document;

    {
        // The lock covers only building the document; writing it out works on the new element tree
        // after the lock is released.
        AppSettings::ModelLock lock (appSettings);
        document = appSettings.song.createXml();
    }

    // With append false the stream writes destData from the start.
    juce::MemoryOutputStream stream (destData, false);
    document->writeTo (stream);
}

void ZelkAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size is treated as empty; text that does not parse gives a null document, and
    // readFromXml then just resets the song.
    const auto text = juce::MemoryInputStream (data, (size_t) juce::jmax (0, sizeInBytes), false).readEntireStreamAsString();
    const auto document = juce::parseXML (text);
    appSettings.song.readFromXml (document.get());
}

//==============================================================================
void ZelkAudioProcessor::parameterValueChanged (int parameterIndex, float)
{
    // getParameters() returns null for an index out of range, which the check below catches.
    applyParameterToPattern (getParameters()[parameterIndex]);
}

void ZelkAudioProcessor::parameterGestureChanged (int, bool)
{
}

void ZelkAudioProcessor::applyParameterToPattern (juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return;

    AppSettings::ModelLock lock (appSettings);

    auto& song = appSettings.song;
    auto& pattern = *appSettings.engine.getCurrentPattern();
    // While shared, writes go to the song value and the pattern field alike, so the effective
    // value is right whether sharing stays on or not.
    const auto shared = song.globalPatternSettings;

    if (parameter == holdMode)
    {
        song.setHoldMode (holdMode->get());
    }
    else if (parameter == moveNotesLeft)
    {
        if (shared)
            song.globalMoveLeft = moveNotesLeft->get();

        pattern.moveLeftWhenNoteReleased = moveNotesLeft->get();
    }
    else if (parameter == notePriority)
    {
        if (const auto priority = codeAt (notePriorityCodes, notePriority->getIndex()); priority > 0)
        {
            if (shared)
                song.globalNotePriority = priority;

            pattern.notePriority = priority;

            // Code 3, from choice index 2, also turns on move-left in the model; the moveNotesLeft
            // parameter itself is not set here.
            if (priority == 3)
            {
                if (shared)
                    song.globalMoveLeft = true;

                pattern.moveLeftWhenNoteReleased = true;
            }
        }
    }
    else if (parameter == notFound)
    {
        // Index 2 maps to code 4 and index 3 to code 3, as the table orders them.
        if (const auto mode = codeAt (notFoundCodes, notFound->getIndex()); mode > 0)
        {
            if (shared)
                song.globalNoteNotFound = mode;

            pattern.noteNotFound = mode;
        }
    }
    else if (parameter == steps)
    {
        // Steps is never shared; setSteps raises gridChanged only when the value changes.
        pattern.setSteps (steps->get());
    }
    else if (parameter == gateAdjust)
    {
        if (shared)
            song.globalGateAdjust = gateAdjust->get();

        pattern.gateAdjust = gateAdjust->get();
    }
    else if (parameter == shuffle)
    {
        // setShuffle writes the shared value itself while sharing is on.
        pattern.setShuffle (shuffle->get());
    }
}

void ZelkAudioProcessor::updateParametersFromPattern()
{
    // The values are read under the lock and the parameters set after it is released, since each
    // assignment can call back into applyParameterToPattern, which takes the lock again.
    struct Values { bool hold, moveLeft; int priorityIndex, notFoundIndex, steps, gateAdjust, shuffle; };
    Values values;

    {
        AppSettings::ModelLock lock (appSettings);
        const auto& pattern = *appSettings.engine.getCurrentPattern();
        // Hold mode comes from the song, not the pattern, so it stays the same across pattern
        // changes.
        values = { appSettings.song.holdMode.load(),
                   pattern.getMoveLeftWhenNoteReleased(),
                   indexOfCode (notePriorityCodes, pattern.getNotePriority()),
                   indexOfCode (notFoundCodes, pattern.getNoteNotFound()),
                   pattern.steps,
                   pattern.getGateAdjust(),
                   pattern.getShuffle() };
    }

    // Each assignment notifies the host and this processor's own listener only when the value
    // differs; the parameter clamps it, and the listener writes the clamped value back.
    *holdMode = values.hold;
    *moveNotesLeft = values.moveLeft;

    // -1 means the pattern holds a code missing from the table, and the parameter keeps its value.
    if (values.priorityIndex >= 0)
        *notePriority = values.priorityIndex;

    if (values.notFoundIndex >= 0)
        *notFound = values.notFoundIndex;

    *steps = values.steps;
    *gateAdjust = values.gateAdjust;
    *shuffle = values.shuffle;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host calls this once for each new plug-in instance.
    return new ZelkAudioProcessor();
}
