// The engine's held-note list.

#include "ArpEngine.h"
#include "AppSettings.h"

// Empties the list outright, held notes and empty places alike, whatever their latched state.
void ArpEngine::latchHeldNotes() {}
void ArpEngine::unlatchHeldNotes (bool) {}
void ArpEngine::holdNote (int, int) {}
void ArpEngine::releaseHeldNote (int) {}
void ArpEngine::clearHeldNotes() { heldNotes.clear(); }
