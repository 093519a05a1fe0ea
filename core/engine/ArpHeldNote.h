#pragma once

#include <juce_core/juce_core.h>

class AppSettings;

/** One entry of the engine's held-note list: a held note, or an empty place that keeps the
    numbers of the notes after it when move-left is off. A plain value, so that the audio thread
    can sort and snapshot the list without allocating. */
struct ArpHeldNote
{
    /** An empty entry. */
    explicit ArpHeldNote (AppSettings& owner) noexcept;
    /** An unlatched entry for the note, ordered by the note itself. */
    ArpHeldNote (AppSettings& owner, int noteNumber) noexcept;

    bool isEmpty() const noexcept   { return note < 0; }

    /** The diagnostic label, for example "C3 (Locked) N:60 O:60"; built when asked for, because
        building text allocates and the list changes on the audio thread. */
    juce::String getLabel() const;

    AppSettings* appSettings;
    int note = -1;
    bool latched = false;
    int sortKey = 0;
    int pressOrder = 0;
};
