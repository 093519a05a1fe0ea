#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>

class AppSettings;

/** Where the model meets the editor: change flags that any code raises after changing something
    the editor shows, and that the editor's refresh clears as it redraws. */
class UiSync
{
public:
    enum Flag
    {
        controlsChanged,
        cursorRowChanged,
        cursorColumnChanged,
        cursorCellChanged,
        selectionAreaChanged,
        gateColumnChanged,
        offsetColumnChanged,
        ccColumnChanged,
        gridChanged,
        heldNotesChanged,
        assignTableChanged,
        laneLabelsChanged,
        currentPatternChanged,
        patternListChanged,
        numFlags
    };

    explicit UiSync (AppSettings& owner) noexcept;

    void raise (Flag flag) noexcept                { flags[(size_t) flag] = 1; }
    bool isRaised (Flag flag) const noexcept       { return flags[(size_t) flag] != 0; }
    /** Clears the flag and tells whether it was raised. */
    bool clear (Flag flag) noexcept                { return flags[(size_t) flag].exchange (0) != 0; }

    /** Raises every change flag except ccColumnChanged and the two pattern-box flags. */
    void raiseAllChangeFlags() noexcept;

    AppSettings* appSettings;
    int lastPlayingRow = -1;
    std::atomic<int> playingStep { -1 };

private:
    std::array<std::atomic<juce::uint8>, numFlags> flags {};
};
