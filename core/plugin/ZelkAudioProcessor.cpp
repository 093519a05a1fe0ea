#include "core/plugin/ZelkAudioProcessor.h"
#include <array>

namespace
{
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

    /** A choice parameter's index always lies among its choices. */
    template <size_t size>
    int codeAt (const int (&codes)[size], int index)
    {
        return codes[juce::jlimit (0, (int) size - 1, index)];
    }

    // The parameters' indexes in the processor's list, which is their order of creation.
    enum ParameterIndex { holdIndex, moveLeftIndex, priorityIndex, notFoundIndex, stepsIndex, gateIndex, shuffleIndex,
                          numParameters };

    /** The model values behind the parameters, by parameter index: Booleans as 0 or 1, the
        choices as model codes, the numbers as the model holds them, in range or not. */
    using ModelValues = std::array<int, numParameters>;

    ModelValues readModelValues (const AppSettings& settings)
    {
        const auto& pattern = *settings.engine.getCurrentPattern();
        return { settings.song.holdMode.load() ? 1 : 0,
                 pattern.getMoveLeftWhenNoteReleased() ? 1 : 0,
                 pattern.getNotePriority(),
                 pattern.getNoteNotFound(),
                 pattern.getSteps(),
                 pattern.getGateAdjust(),
                 pattern.getShuffle() };
    }

    /** A push that finds the model changed again starts again, this many times at most. */
    constexpr int maxPushAttempts = 4;
}

/** The parameter pushes under way, in one slot for each thread that pushes. A push sets values
    that come straight back through the processor's listener; when the model no longer holds the
    value that the push read (another thread or a listener changed it meanwhile), writing it back
    would undo that newer change, so the listener skips it and the push starts again.

    Fixed storage rather than a thread_local, which in a plug-in library may allocate on its first
    use on a thread, the audio thread included. A push nested in another on the same thread (a
    host's listener that changes the pattern again) stacks on it in the thread's slot. */
struct ZelkAudioProcessor::PushRegister
{
    struct Push
    {
        const ModelValues* values;
        bool stale = false;
        Push* outer = nullptr;
    };

    struct Slot
    {
        std::atomic<juce::Thread::ThreadID> thread { nullptr };
        Push* innermost = nullptr;
    };

    /** The calling thread's slot, or nullptr. */
    Slot* findSlot() noexcept
    {
        const auto thisThread = juce::Thread::getCurrentThreadId();

        for (auto& slot : slots)
            if (slot.thread.load (std::memory_order_acquire) == thisThread)
                return &slot;

        return nullptr;
    }

    Slot* claimSlot() noexcept
    {
        if (auto* own = findSlot())
            return own;

        for (auto& slot : slots)
        {
            juce::Thread::ThreadID expected = nullptr;

            if (slot.thread.compare_exchange_strong (expected, juce::Thread::getCurrentThreadId(), std::memory_order_acq_rel))
                return &slot;
        }

        return nullptr;
    }

    /** Registers a push on the calling thread while it lives. More threads than hosts push from
        at once would find no slot: their pushes then go without the check. */
    class Scope
    {
    public:
        Scope (PushRegister& owner, Push& pushToRegister) noexcept : slot (owner.claimSlot()), push (pushToRegister)
        {
            if (slot == nullptr)
                return;

            push.outer = slot->innermost;
            slot->innermost = &push;
        }

        ~Scope()
        {
            if (slot == nullptr)
                return;

            slot->innermost = push.outer;

            if (push.outer == nullptr)
                slot->thread.store (nullptr, std::memory_order_release);
        }

    private:
        Slot* slot;
        Push& push;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    std::array<Slot, 8> slots;
};

ZelkAudioProcessor::ZelkAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      pushes (std::make_unique<PushRegister>())
{
    // Reserved up front: the list never holds more, so the audio thread never grows it.
    blockEvents.reserve (maxBlockEvents);

    holdMode = new juce::AudioParameterBool ({ "holdMode", 1 }, "Hold mode", false);
    moveNotesLeft = new juce::AudioParameterBool ({ "moveNotesLeft", 1 }, "Move notes left", true);
    notePriority = new juce::AudioParameterChoice ({ "notePriority", 1 }, "Note priority",
                                                   juce::StringArray { "Low to high", "High to low", "Order pressed" }, 0);
    notFound = new juce::AudioParameterChoice ({ "notFound", 1 }, "Not found",
                                               juce::StringArray { "Play as 1", "Prev pressed", "Cycle pressed", "Don't play" }, 0);
    steps = new juce::AudioParameterInt ({ "steps", 1 }, "Steps", 1, 16, 16);
    gateAdjust = new juce::AudioParameterInt ({ "gateAdjust", 1 }, "Gate adjust", -100, 100, 0);
    shuffle = new juce::AudioParameterInt ({ "shuffle", 1 }, "Shuffle", 0, 100, 0);

    appSettings.onPatternChanged = [this] { updateParametersFromPattern(); };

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

bool ZelkAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void ZelkAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, false);
}

// The framework's own bypass would pass the input straight on and leave the arpeggio's notes
// sounding for ever; a bypassed block instead stops the arpeggiator as its run switch does.
void ZelkAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, true);
}

void ZelkAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* host = getPlayHead())
        position = host->getPosition();

    AppSettings::ModelLock lock (appSettings);

    collectInputEvents (midi);
    appSettings.engine.hostBypassed = bypassed;
    appSettings.engine.processBlock (position, (int) getSampleRate(), numSamples, blockEvents);
    outputWriter.write (blockEvents, numSamples, midi);
}

void ZelkAudioProcessor::collectInputEvents (const juce::MidiBuffer& midi)
{
    auto& engine = appSettings.engine;
    // The pattern's controllers are looked up at the block's first controller: most blocks
    // bring none, and the lookup walks every row.
    std::bitset<128> heldBackControllers;
    auto heldBackKnown = false;

    blockEvents.clear();
    inputRoom.restart();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (MidiMessageEx::isRelease (message))
            engine.removePressedKey (message);
        else if (MidiMessageEx::isNoteOn (message))
            engine.addPressedKey (message);

        if (message.isController())
        {
            if (! heldBackKnown)
                heldBackControllers = engine.getCurrentPattern()->getUsedCcMask();

            heldBackKnown = true;

            if (heldBackControllers[(size_t) (message.getControllerNumber() & 0x7f)])
                continue;
        }

        // Input beyond the list's share for it is dropped, but for the keys it lets go of; the
        // pressed keys above still follow all of it.
        if (inputRoom.admit (message))
            blockEvents.emplace_back (message);
    }
}

//==============================================================================
int ZelkAudioProcessor::getNumPrograms()
{
    AppSettings::ModelLock lock (appSettings);
    return appSettings.song.getNumPatterns();
}

int ZelkAudioProcessor::getCurrentProgram()
{
    AppSettings::ModelLock lock (appSettings);
    return appSettings.engine.getCurrentPatternIndex();
}

void ZelkAudioProcessor::setCurrentProgram (int index)
{
    AppSettings::ModelLock lock (appSettings);

    if (index > appSettings.song.getNumPatterns() - 1)
        index = 0;

    appSettings.engine.setCurrentPatternIndex (index, true);
}

const juce::String ZelkAudioProcessor::getProgramName (int index)
{
    AppSettings::ModelLock lock (appSettings);
    return appSettings.song.getPattern (index)->getName();
}

void ZelkAudioProcessor::changeProgramName (int, const juce::String&)
{
}

//==============================================================================
void ZelkAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The document is written straight from the live song under the song lock, which keeps the
    // song's writers out and which the audio thread never takes.
    const AppSettings::SongLock lock (appSettings);
    appSettings.song.writeDocument (destData);
}

void ZelkAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    appSettings.song.readFromXmlText (data, (size_t) juce::jmax (0, sizeInBytes));
}

//==============================================================================
void ZelkAudioProcessor::parameterValueChanged (int parameterIndex, float)
{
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

    if (isStaleWriteBack (parameter->getParameterIndex()))
        return;

    // The pattern's setters write the shared value too while the song shares it.
    auto& pattern = *appSettings.engine.getCurrentPattern();

    if (parameter == holdMode)
        appSettings.song.setHoldMode (holdMode->get());
    else if (parameter == moveNotesLeft)
        pattern.setMoveLeftWhenNoteReleased (moveNotesLeft->get());
    else if (parameter == notePriority)
        pattern.setNotePriority (codeAt (notePriorityCodes, notePriority->getIndex()));
    else if (parameter == notFound)
        pattern.setNoteNotFound (codeAt (notFoundCodes, notFound->getIndex()));
    else if (parameter == steps)
        pattern.setSteps (steps->get());
    else if (parameter == gateAdjust)
        pattern.setGateAdjust (gateAdjust->get());
    else if (parameter == shuffle)
        pattern.setShuffle (shuffle->get());
}

void ZelkAudioProcessor::updateParametersFromPattern()
{
    // Each parameter is set to exactly the model's value, clamped into its range, and the host
    // and this processor's own listener are told, unless the parameter holds that value
    // already; the listener writes a clamped value back. The raw value is compared because the
    // switches keep whatever a host sent (0.106 reads as off), and after a restore the host must
    // read 0 or 1. False when the model changed while the values were on their way.
    const auto pushed = [this] (const ModelValues& values)
    {
        PushRegister::Push push { &values };
        const PushRegister::Scope registered (*pushes, push);

        const auto assign = [&push] (juce::RangedAudioParameter& parameter, int value)
        {
            const auto normalised = parameter.convertTo0to1 ((float) value);
            const auto holdsValue = parameter.getValue() == normalised && parameter.convertFrom0to1 (normalised) == (float) value;

            if (! holdsValue)
                parameter.setValueNotifyingHost (normalised);

            return ! push.stale;
        };

        const auto priority = indexOfCode (notePriorityCodes, values[priorityIndex]);
        const auto mode = indexOfCode (notFoundCodes, values[notFoundIndex]);

        return assign (*holdMode, values[holdIndex])
            && assign (*moveNotesLeft, values[moveLeftIndex])
            && (priority < 0 || assign (*notePriority, priority))
            && (mode < 0 || assign (*notFound, mode))
            && assign (*steps, values[stepsIndex])
            && assign (*gateAdjust, values[gateIndex])
            && assign (*shuffle, values[shuffleIndex]);
    };

    // Whoever keeps changing the model pushes its own changes, so a push that gives up after a
    // few attempts leaves nothing behind, and the audio thread never spins here.
    for (int attempt = 0; attempt < maxPushAttempts; ++attempt)
    {
        ModelValues values;

        {
            // The bare engine lock, not a ModelLock: releasing that could take over a pattern
            // change that another thread has just made and is about to push itself.
            const CheckedLock::ScopedLockType lock (appSettings.engine.engineLock);
            values = readModelValues (appSettings);
        }

        if (pushed (values))
            return;
    }
}

bool ZelkAudioProcessor::isStaleWriteBack (int parameterIndex)
{
    const auto* slot = pushes->findSlot();
    auto* push = slot != nullptr ? slot->innermost : nullptr;

    if (push == nullptr || ! juce::isPositiveAndBelow (parameterIndex, (int) numParameters))
        return false;

    const auto index = (size_t) parameterIndex;

    if (readModelValues (appSettings)[index] == (*push->values)[index])
        return false;

    push->stale = true;
    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZelkAudioProcessor();
}
