// The MIDI export: the file that a drag out of the editor hands to the host, holding the played
// messages, the current chain played offline, or the last chord as long notes.

#include "core/plugin/AppSettings.h"
#include "core/plugin/MidiExportPlan.h"
#include "core/model/SongCopy.h"
#include "core/util/PositiveFinite.h"
#include "core/plugin/PrivateTempFolder.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
    constexpr int ticksPerQuarterNote = 480;
    constexpr double ticksPerStep = MidiMessageEx::ticksPerStep;

    constexpr int playedSource = 1;
    constexpr int patternSource = 2;
    constexpr int lastChordSource = 3;

    constexpr int orderPressed = 3;

    /** What the export reads of the live model: the song's values under the song lock, the
        engine's lists under the engine lock, so that the rendering holds neither. The pattern
        export plays a copy of the current chain, so that its engine reads nothing of the live
        song. */
    struct LiveSnapshot
    {
        juce::String patternName;
        int notePriority = 1;
        int chainSteps = 0;
        int ringSteps = 0;
        double bpm = MidiExportPlan::defaultTempo;
        double speed = 1.0;
        int offlineDelay = 0;
        std::vector<int> chord;
        std::vector<PlayedMessage> played;
        double liveEndStep = StepProcessor::noPreviousTempo;
        std::unique_ptr<SongCopy> chain;
    };

    /** The most steps that the notes of the chain's patterns ring past a pattern's end: with an
        export longer than the chain any of them may play last. */
    int getChainRingSteps (const Song& song, int chainStart)
    {
        int ring = 0;

        for (int i = chainStart; i <= song.getChainEnd (chainStart); ++i)
            ring = juce::jmax (ring, song.getPattern (i)->getTailLength());

        return ring;
    }

    /** What the export takes of a song: of the live song under the song lock, or of the chain's
        copy. */
    void readSongValues (LiveSnapshot& snapshot, const Song& song, int chainStart, int currentPattern)
    {
        const auto& current = *song.getPattern (currentPattern);
        snapshot.patternName = current.getName();
        snapshot.notePriority = current.getNotePriority();
        snapshot.chainSteps = song.getChainSteps (chainStart);
        snapshot.bpm = song.bpm;
        snapshot.speed = (double) song.speed;
        snapshot.offlineDelay = song.offlineDelaySteps;
    }

    /** Messages of the played record copied in one hold of the engine lock: 64 KB, a few
        microseconds even from cold memory. */
    constexpr size_t playedRecordPart = 4096;

    /** Copies the engine's own lists into the snapshot's storage, written beforehand; returns how
        many played messages it copied. The played record (up to 512 KB) is copied in parts, each
        a hold of its own, so that the audio thread never waits for the whole of it: the copy is
        the record as the first hold found it. Should the audio thread clear the record, or forget
        messages not yet copied, between two holds (a take starting again, or the message thread
        kept from running for seconds), the record is copied again in one hold. */
    size_t takeEngineLists (AppSettings& settings, LiveSnapshot& snapshot, bool withPlayed)
    {
        const auto& record = settings.engine.recordedMessages;
        auto* destination = snapshot.played.data();
        PlayedRecord::PartCopy copy;
        size_t total = 0;

        {
            const AppSettings::ModelLock lock (settings);
            snapshot.chord = settings.engine.savedHeldNotes[0];
            snapshot.liveEndStep = settings.engine.blockEndStep;

            if (! withPlayed)
                return 0;

            copy = record.beginCopy();
            total = copy.remaining();
            record.copyPart (copy, destination, playedRecordPart);
        }

        while (copy.remaining() > 0)
        {
            const AppSettings::ModelLock lock (settings);

            if (! record.copyPart (copy, destination + (total - copy.remaining()), playedRecordPart))
            {
                snapshot.liveEndStep = settings.engine.blockEndStep;
                copy = record.beginCopy();
                total = copy.remaining();
                record.copyPart (copy, destination, total);
            }
        }

        return total;
    }

    LiveSnapshot takeSnapshot (AppSettings& settings, int source)
    {
        LiveSnapshot snapshot;
        auto& engine = settings.engine;

        // Sized and written before the lock is taken, so that the copies under it neither
        // allocate nor touch a page for the first time: the system supplies such a page while
        // the audio thread waits (the played messages fill 512 KB).
        snapshot.chord.resize (ArpEngine::heldNoteCapacity);

        if (source == playedSource)
            snapshot.played.resize (engine.recordedMessages.capacity());

        if (source == patternSource)
        {
            snapshot.chain = std::make_unique<SongCopy> (settings, SongCopy::Extent::currentChain);
            const AppSettings::SongLock lock (settings);
            snapshot.chain->take();
        }
        else
        {
            const AppSettings::SongLock lock (settings);
            const auto current = engine.getCurrentPatternIndex();
            readSongValues (snapshot, settings.song, settings.song.getChainStart (current), current);
        }

        snapshot.played.resize (takeEngineLists (settings, snapshot, source == playedSource));

        // Only the pattern export plays the chain, and so only it needs how far its notes ring:
        // a walk over every row of the chain, made on the copy.
        if (snapshot.chain != nullptr)
        {
            readSongValues (snapshot, snapshot.chain->song, 0, snapshot.chain->getCurrentPattern());
            snapshot.ringSteps = getChainRingSteps (snapshot.chain->song, 0);
        }

        return snapshot;
    }

    void addAt (juce::MidiMessageSequence& track, const juce::MidiMessage& message, double tick)
    {
        track.addEvent (message, juce::jmax (0.0, tick));
    }

    // Source 1 ---------------------------------------------------------------------------------
    double getPlayedTick (const PlayedMessage& event, bool adjustToBpm)
    {
        return adjustToBpm ? (event.step + event.hundredth / 100.0) * ticksPerStep : event.tickTime;
    }

    /** Where the take stands now: the live clock's position while it runs. */
    double getPlayedEndTick (const LiveSnapshot& snapshot, bool adjustToBpm)
    {
        if (snapshot.liveEndStep < 0.0)
            return 0.0;

        const auto tick = snapshot.liveEndStep * ticksPerStep;
        return adjustToBpm || ! isPositiveFinite (snapshot.speed) ? tick : tick / snapshot.speed;
    }

    void addPlayedMessages (juce::MidiMessageSequence& track, const LiveSnapshot& snapshot, bool adjustToBpm)
    {
        for (const auto& event : snapshot.played)
            addAt (track, event.getMessage(), getPlayedTick (event, adjustToBpm));
    }

    // Source 2 ---------------------------------------------------------------------------------
    /** The export's own engine. It stops rows from starting new notes at the first tick at or
        past the export's last step, wherever the blocks fall: the clock starts after the song's
        start wait, so blocks and steps do not line up. */
    class ExportEngine final : public ArpEngine
    {
    public:
        /** Plays the chain's copy; its held notes are ordered as the live current pattern orders them. */
        ExportEngine (AppSettings& owner, const LiveSnapshot& snapshot, int stepsToPlay)
            : ArpEngine (owner, snapshot.chain->song), endStep (stepsToPlay), orderPriority (snapshot.notePriority)
        {
        }

        bool hasPlayedAllSteps() const noexcept    { return reachedEnd; }

    protected:
        int getListOrderPriority() const override    { return orderPriority; }

        void processTick (int step, int hundredth, int sampleOffset, EventList& events) override
        {
            if (step >= endStep)
            {
                notesEnabled = false;
                reachedEnd = true;
            }

            ArpEngine::processTick (step, hundredth, sampleOffset, events);
        }

    private:
        const int endStep;
        const int orderPriority;
        bool reachedEnd = false;
    };

    /** Plays the chain from its start with saved set 0 held; returns where the rendering ended,
        in file ticks. */
    double addPatternNotes (juce::MidiMessageSequence& track, AppSettings& settings,
                            const LiveSnapshot& snapshot, const MidiExportPlan& plan)
    {
        const auto hasNote = std::any_of (snapshot.chord.begin(), snapshot.chord.end(), [] (int n) { return n >= 0; });

        if (! hasNote || ! plan.speedUsable)
            return 0.0;

        ExportEngine engine (settings, snapshot, plan.steps);
        engine.setCurrentPatternIndex (0, false);
        engine.setHeldNotes (snapshot.chord);

        // Only the tempo and a stopped transport: the clock then starts after the song's start wait.
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (plan.bpm);
        position.setIsPlaying (false);
        const juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition (position);

        EventList events;
        events.reserve (1024);

        for (int block = 0; block < plan.maxBlocks; ++block)
        {
            events.clear();
            engine.processBlock (hostPosition, MidiExportPlan::sampleRate, plan.blockLength, events);

            for (const auto& event : events)
                addAt (track, event.message, event.tickTime);

            if (! engine.isArpRunning() || (engine.hasPlayedAllSteps() && engine.scheduledMessages.empty()))
                break;
        }

        return juce::jmax (0.0, engine.blockEndStep * ticksPerStep / snapshot.speed);
    }

    // Source 3 ---------------------------------------------------------------------------------
    void addLastChord (juce::MidiMessageSequence& track, const LiveSnapshot& snapshot, int steps)
    {
        const auto offTick = steps * ticksPerStep;
        double tick = 0.0;

        for (auto note : snapshot.chord)
        {
            if (note < 0)
                continue;

            addAt (track, juce::MidiMessage (0x90, note & 0x7f, 127), tick);
            addAt (track, juce::MidiMessage (0x80, note & 0x7f, 127), offTick);

            if (snapshot.notePriority == orderPressed)
                tick += 1.0;
        }
    }

    /** Every note-on gets its note-off: a note still sounding at the end of the track (a take
        still playing, a record that forgot the start of a phrase, a rendering cut short) ends at
        the later of endTick and the track's last event. */
    void endSoundingNotes (juce::MidiMessageSequence& track, double endTick)
    {
        std::array<std::array<int, 128>, 16> sounding {};

        for (const auto* holder : track)
        {
            const auto& m = holder->message;

            if (! m.isNoteOnOrOff())
                continue;

            auto& count = sounding[(size_t) m.getChannel() - 1][(size_t) m.getNoteNumber()];

            if (m.isNoteOn())
                ++count;
            else if (count > 0)
                --count;
        }

        const auto tick = juce::jmax (endTick, track.getEndTime());

        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                for (int i = 0; i < sounding[(size_t) channel - 1][(size_t) note]; ++i)
                    addAt (track, juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), tick);
    }

    /** Writes beside the target and renames into place: a reader sees the old file or the whole
        new one, and nothing of a longer earlier export stays behind. */
    bool writeReplacing (const juce::MidiFile& midiFile, const juce::File& target)
    {
        const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (temporary.getFile(), 16384);

            if (out.failedToOpen() || ! midiFile.writeTo (out, 1))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return std::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                            target.getFullPathName().toRawUTF8()) == 0;
    }
}

//==============================================================================
MidiExportPlan::MidiExportPlan (double songBpm, double songSpeed, int exportSteps, int ringSteps, int offlineDelay) noexcept
    : bpm (isPositiveFinite (songBpm) ? juce::jlimit (minTempo, maxTempo, songBpm) : defaultTempo),
      speedUsable (isPositiveFinite (songSpeed)),
      steps (juce::jmax (0, exportSteps))
{
    const auto speed = speedUsable ? songSpeed : 1.0;
    const auto samplesPerStep = sampleRate / (speed * bpm / 60.0) * 0.25;
    blockLength = juce::jmax (1, (int) samplesPerStep);

    const auto waitSteps = juce::jlimit (0, maxOfflineDelay, offlineDelay) / 100.0 * speed;
    const auto stepsToCover = waitSteps + steps + juce::jmax (0, ringSteps) + 2.0;
    maxBlocks = (int) std::ceil (stepsToCover * samplesPerStep / blockLength);
}

//==============================================================================
juce::MidiFile AppSettings::renderMidiExport()
{
    const auto source = midiExportSource;
    const auto snapshot = takeSnapshot (*this, source);

    const auto minimumSteps = juce::jlimit (0, MidiExportPlan::maxSteps, midiExportSteps);
    const MidiExportPlan plan (snapshot.bpm, snapshot.speed, juce::jmax (snapshot.chainSteps, minimumSteps),
                               snapshot.ringSteps, snapshot.offlineDelay);

    juce::MidiMessageSequence track;
    addAt (track, juce::MidiMessage::textMetaEvent (3, snapshot.patternName), 0.0);

    double endTick = 0.0;

    if (source == playedSource)
    {
        addPlayedMessages (track, snapshot, exportAdjustToBpm);
        endTick = getPlayedEndTick (snapshot, exportAdjustToBpm);
    }
    else if (source == patternSource)
    {
        endTick = addPatternNotes (track, *this, snapshot, plan);
    }
    else if (source == lastChordSource)
    {
        addLastChord (track, snapshot, plan.steps);
    }

    endSoundingNotes (track, endTick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

AppSettings::MidiExportMenuValues AppSettings::readMidiExportMenuValues()
{
    MidiExportMenuValues values;
    // Written before the lock, as the export's own copies are.
    values.lastChord.resize (ArpEngine::heldNoteCapacity);

    const ModelLock lock (*this);
    values.playedSteps = engine.recordedMessages.getHighestStep();
    values.lastChord = engine.savedHeldNotes[0];
    return values;
}

juce::String AppSettings::exportMidiFile()
{
    const auto midiFile = renderMidiExport();
    const auto folder = PrivateTempFolder::get ("zelk");

    if (! folder.isDirectory())
        return {};

    const auto target = folder.getChildFile ("Zelk.mid");
    return writeReplacing (midiFile, target) ? target.getFullPathName() : juce::String();
}
