/*
 * Starts a row at the settings' default velocity and gate and links every column back to it.
 */
#include "PatternRow.h"
#include "AppSettings.h"

PatternRow::PatternRow (Pattern& owner)
    : pattern (&owner),
      vel (owner.song->settings->defaultVelocity),
      gate (owner.song->settings->defaultGate)
{
    for (auto& column : columns)
        column.row = this;
}
