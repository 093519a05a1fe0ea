#pragma once

#include "core/engine/ArpEngine.h"
#include "core/plugin/BaseAppSettings.h"
#include "core/model/Song.h"
#include "core/engine/UiSync.h"
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <functional>

/** The model root: one lives inside each processor for its whole life, and every other object
    reaches the model through a non-owning pointer to it. It holds the global preferences of the
    settings file, the live engine, the song, the display block and the values that the audio
    thread and the editor share. */
class AppSettings : public BaseAppSettings
{
public:
    AppSettings();
    ~AppSettings() override;

    // Settings file ----------------------------------------------------------------------------
    /** Reads the settings file; with onlyIfChanged only when this process loaded or wrote it
        since this instance's last load. True when the file was read. */
    bool load (bool onlyIfChanged) override;
    void save();

    /** The file time that the latest load or save of any instance in this process recorded. */
    static std::atomic<juce::int64> processSettingsFileTime;

    // Services ---------------------------------------------------------------------------------
    /** "C3" for note 60 while middle C is C3; the fallback for -1, empty outside 0 to 127. */
    juce::String getMidiNoteName (int note, const juce::String& fallback) const;
    /** The notes as one text, "-" for each -1 entry: 60, -1, 64 gives "C3 - E3". */
    juce::String getNoteListText (const juce::Array<int>& notes) const;
    /** A saved set of held notes as the menus show it, "-" for each -1 entry: 60, -1, 64 gives
        "[ C3 - E3 ]"; empty when the set holds nothing to show. */
    juce::String getSavedNotesText (const std::vector<int>& notes) const;

    void setWindowSize (int width, int height) noexcept;
    juce::Point<int> getWindowSize() const noexcept;
    bool hasWindowSize() const noexcept;

    // The maker's web service -----------------------------------------------------------------
    /** The service's address when the settings file holds none that is an http or https one. */
    static constexpr const char* defaultServiceBaseUrl = "https://www.vunk-audio.example";
    /** The update check's request: which product asks, and which version it runs. */
    juce::URL getUpdateCheckUrl() const;
    juce::URL getDownloadPageUrl() const;
    juce::URL getManualPageUrl() const;

    /** The plug-in never runs as a standalone application. */
    static bool isStandalone() noexcept;
    bool isArpRunning() const noexcept;
    Song& getSong() noexcept    { return song; }

    // Song and pattern commands (defined in AppSettingsSong.cpp) ------------------------------
    // Each acts on the live engine's current pattern, takes the song lock, and takes the engine
    // lock only to swap in what it built beforehand.
    /** The clipboard becomes a copy of the current pattern. */
    void copyCurrentPattern();
    /** Replaces the current pattern by a copy of the clipboard that keeps the replaced
        pattern's id, so triggers that select it keep selecting it; not chained. */
    void pastePattern();
    /** Inserts a new empty pattern after the current one (or appends it) and selects it. */
    void addNewPattern (bool afterCurrent);
    /** Copies the current pattern, inserts the copy with a new id after it and selects it;
        with chain, the copy is chained after the original. */
    void duplicateCurrentPattern (bool chain);
    /** Resets the current pattern's settings and rows; its id, chain flag and CC lane stay. */
    void clearCurrentPattern();
    /** Resets the pattern with the id (see Song::indexOfPatternWithId) as clearCurrentPattern
        resets the current one; the current pattern stays current. False when no pattern has it. */
    bool clearPattern (const juce::String& patternId);
    /** Removes the current pattern, unless it is the only one, and selects the one before. */
    void deleteCurrentPattern();
    /** Removes the pattern with the id, unless it is the only one; the current pattern stays
        current, and when it was the one removed, the one before it is selected. False when
        nothing was removed. */
    bool deletePattern (const juce::String& patternId);
    bool hasMoreThanOnePattern() const noexcept;
    void resetSong();
    /** Replaces the song by the built-in demo song. */
    void loadDemoSong();

    // MIDI export (defined in MidiExport.cpp) -------------------------------------------------
    /** The export as a MIDI file in memory: the current pattern's name, then what
        midiExportSource picks. Copies what it needs of the song under the song lock and of the
        engine's lists under the engine lock, and changes nothing of either. Runs on the message
        thread. */
    juce::MidiFile renderMidiExport();
    /** Writes the export as "Zelk.mid" into a folder of this user's own under the temporary
        folder and returns its full path; empty when it cannot be written. */
    juce::String exportMidiFile();

    /** What the "MIDI Export" menu shows of the live engine. */
    struct MidiExportMenuValues
    {
        /** The highest step of the played messages, 0 without any. */
        int playedSteps = 0;
        /** Saved set 0, the last pressed chord. */
        std::vector<int> lastChord;
    };

    /** Copies those values in one short hold of the engine lock: the engine keeps the highest
        step as it records, so none of the played messages is read. */
    MidiExportMenuValues readMidiExportMenuValues();

    // Model changes and the host parameters --------------------------------------------------
    /** Holds the song lock: every reader and writer of the song away from the audio thread holds
        it (see CheckedLock), a writer around the engine lock that its change takes. A change of
        the current pattern made while it is held reaches onPatternChanged once this thread holds
        neither lock. */
    class SongLock
    {
    public:
        explicit SongLock (AppSettings& owner) noexcept;
        ~SongLock();

    private:
        AppSettings& settings;
        JUCE_DECLARE_NON_COPYABLE (SongLock)
    };

    /** Holds the engine lock for a change of the model; away from the audio thread a change of
        the song holds the song lock around it. A change of the current pattern made while it is
        held reaches onPatternChanged when the outermost holder releases the lock, never under it,
        and never while the thread still holds the song lock (see CheckedLock). */
    class ModelLock
    {
    public:
        explicit ModelLock (AppSettings& owner) noexcept;
        ~ModelLock();

    private:
        AppSettings& settings;
        JUCE_DECLARE_NON_COPYABLE (ModelLock)
    };

    /** A change of the song read and made at once, whose cost does not grow with the song (a
        setting, a cell, a trigger, a swap of two patterns): the song lock, then the engine
        lock, both held for the change. */
    struct SongEdit
    {
        explicit SongEdit (AppSettings& owner) noexcept : song (owner), model (owner) {}

        const SongLock song;
        const ModelLock model;
    };

    /** Debug builds stop, naming the reader, unless the calling thread may read the live song:
        it holds the song lock, or the engine lock, which every change of the song holds too (the
        audio thread, a host's parameter call). */
    void expectSongOrEngineLock (const char* reader) const noexcept;
    /** Debug builds stop, naming the reader, unless the calling thread holds the song lock: a
        pass that grows with the song (a copy, a document) never holds the engine lock instead. */
    void expectSongLock (const char* reader) const noexcept;
    /** Debug builds stop, naming the change and the lock missing, unless the calling thread
        holds the song lock and the engine lock. */
    void expectSongAndEngineLocks (const char* change) const noexcept;
    /** What those two ask; no lock is taken and nothing allocated to answer. */
    bool mayReadSong() const noexcept;
    bool mayChangeSong() const noexcept;

    /** Every change of the current pattern index comes here: calls onPatternChanged now, or
        once the calling thread has released the locks it holds. */
    void patternChanged();
    /** The current pattern was replaced or another one selected: the host parameters follow
        (once the locks are released) and the editor redraws the grid and the pattern list. */
    void announcePatternChange();

    // Members ----------------------------------------------------------------------------------
    // Built first: the song's reset in this constructor already raises its change flags.
    UiSync uiSync { *this };

    int middleC = 4;
    bool gridWrapping = false;
    bool focusGridOnMouseOver = false;
    juce::int64 settingsFileTime = 0;
    std::function<void()> onPatternChanged;
    /** Read from the settings file ("serviceBaseUrl"); never ends with a slash. */
    juce::String serviceBaseUrl { defaultServiceBaseUrl };
    std::atomic<bool> allNotesOffRequested { false };
    std::atomic<bool> noteOffForAll128 { false };
    ArpEngine engine { *this };
    /** Outgoing messages queued on the message thread; guarded by engine.engineLock. Its room is
        made once: a message beyond it, queued while no block takes them, is dropped. */
    std::vector<juce::MidiMessage> pendingOutput;
    static constexpr size_t pendingOutputCapacity = 4096;
    juce::String productId { "6F1C2A4E-3B7D-4E58-9A0C-D2E47B91F365" };
    juce::String version { "1.0.0" };
    juce::String loadedSongVersion { "1.0.0" };
    int lineMoveIncrement = 1;
    bool gridNumbersFromZero = true;
    bool gridWrappingChained = false;
    int defaultVelocity = 100;
    std::atomic<bool> sendCCsWhileEditing { true };
    bool useNumpad = true;
    bool openGL = true;
    std::atomic<int> sustainPedal { 0 };
    int midiExportSource = 1;
    int midiExportSteps = 0;
    bool exportAdjustToBpm = true;
    int defaultGate = 100;
    bool checkForUpdates = true;
    bool updateChecked = false;
    bool wideGridLayout = false;
    Song song { *this };
    juce::ApplicationProperties properties;
    bool repeatView = false;
    bool debugShowInfo = false;
    int currentTab = 0;
    int windowWidth = -1;
    int windowHeight = -1;
    std::atomic<bool> runSwitch { true };
    std::atomic<bool> midiCaptureActive { false };
    std::unique_ptr<Pattern> patternClipboard;

    /** Keeps the song's writers apart; see CheckedLock. */
    CheckedLock songLock { "song lock" };

private:
    /** A change of the current pattern made under the engine lock, taken by the thread that
        releases it last. */
    std::atomic<bool> patternChangePending { false };
    /** The push that the holder of the song lock owes once it releases it; only that holder
        touches it. */
    bool songLockPushOwed = false;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};
