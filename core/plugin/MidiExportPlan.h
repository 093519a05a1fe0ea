#pragma once

/** How a MIDI export drives its offline engine: blocks of one step at 48000 Hz, until the
    export's steps have played and the notes they started have ended, and never more than
    maxBlocks blocks, so that no song makes the export run on and on. */
struct MidiExportPlan
{
    static constexpr int sampleRate = 48000;
    /** The longest export in steps (64 bars): a larger minimum length read from the settings
        file is taken as this. */
    static constexpr int maxSteps = 1024;
    /** The song's own default tempo stands in for one that cannot be used. */
    static constexpr double defaultTempo = 125.0;
    static constexpr double minTempo = 1.0;
    static constexpr double maxTempo = 999.0;
    /** The longest start wait in hundredths of a sixteenth note that a song document may hold. */
    static constexpr int maxOfflineDelay = 400;

    /** songBpm and songSpeed as the song holds them; steps the export's length N; ringSteps
        how far the notes of the chain's rows may ring past a pattern's end; offlineDelay the
        song's start wait in hundredths of a sixteenth note. */
    MidiExportPlan (double songBpm, double songSpeed, int steps, int ringSteps, int offlineDelay) noexcept;

    /** The tempo handed to the offline engine: the song's, kept inside minTempo to maxTempo;
        defaultTempo when it is zero, negative or not finite. */
    double bpm;
    /** False for a speed that is zero, negative or not finite: the engine cannot run with it. */
    bool speedUsable;
    /** One step at 48000 Hz, truncated: (int) (48000 / (speed x bpm / 60) x 0.25), with speed 1
        when the song's cannot be used. */
    int blockLength;
    int steps;
    /** Blocks enough for the start wait, the export's steps, the ringing notes and two steps of
        rounding: the offline engine stops sooner once its last note has ended. */
    int maxBlocks;
};
