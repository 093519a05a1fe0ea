#pragma once

#include <juce_core/juce_core.h>

class AppSettings;

/** One entry of the engine's held-note list: a held note, or an empty place that keeps the
    numbers of the notes after it when move-left is off. A plain value, so that the audio thread
    can sort and snapshot the list without allocating. */
struct ArpHeldNote
{
    ArpHeldNote() = default;
    ArpHeldNote (AppSettings* owner, int noteNumber);

    bool isEmpty() const noexcept   { return note < 0; }

    /** The diagnostic label, for example "C3 (Locked) N:60 O:60"; built when asked for. */
    juce::String getLabel() const;

    AppSettings* appSettings = nullptr;
    int note = -1;
    bool latched = false;
    int sortKey = 0;
    int pressOrder = 0;
};
