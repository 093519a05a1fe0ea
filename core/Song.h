#pragma once

#include "Pattern.h"
#include "Trigger.h"
#include <atomic>

class AppSettings;

/** The instance's song: its patterns, triggers and song-wide settings. The host stores it with
    its project as one XML document. */
class Song
{
public:
    explicit Song (AppSettings& owner);
    ~Song();

    /** One new pattern and one empty trigger; pattern 0 becomes current. */
    void reset();
    void assignNewId();

    /** The pattern at the index; an index outside the list gives the first pattern. */
    Pattern* getPattern (int index) const;

    /** On latches the held notes, off releases the latched notes whose keys are up. */
    void setHoldMode (bool on);

    /** The song document, with the live engine's current pattern index. */
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Resets the song and reads the document, which may be absent or of another kind. */
    void readFromXml (const juce::XmlElement* element);

    AppSettings* settings;
    bool undoEnabled = true;
    juce::String id;
    juce::String name { "User" };
    std::atomic<double> bpm { 125.0 };
    std::atomic<bool> holdMode { false };
    bool globalPatternSettings = true;
    int startPos = 2;
    float speed = 1.0f;
    int offlineDelaySteps = 25;
    bool globalMoveLeft = true;
    int globalNotePriority = 1;
    int globalNoteNotFound = 1;
    int globalShuffle = 0;
    int globalGateAdjust = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    juce::OwnedArray<Pattern> patterns;
    juce::OwnedArray<Trigger> triggers;

private:
    JUCE_DECLARE_NON_COPYABLE (Song)
};
