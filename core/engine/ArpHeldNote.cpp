/*
 * Builds held-note entries, empty or for one note, and a diagnostic label that names the note
 * through the owning settings.
 */
#include "core/engine/ArpHeldNote.h"
#include "core/plugin/AppSettings.h"

ArpHeldNote::ArpHeldNote (AppSettings& owner) noexcept
    : appSettings (&owner)
{
}

ArpHeldNote::ArpHeldNote (AppSettings& owner, int noteNumber) noexcept
    : appSettings (&owner), note (noteNumber), sortKey (noteNumber)
{
}

juce::String ArpHeldNote::getLabel() const
{
    juce::String label (appSettings->getMidiNoteName (note, "(Empty)"));
    // With the entry unlatched, the empty tag leaves two spaces before N:, as in "<name>  N:60
    // O:60".
    label << " " << (latched ? "(Locked)" : "") << " N:" << note << " O:" << sortKey;
    return label;
}
