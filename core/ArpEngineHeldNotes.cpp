// The engine's held-note list.

#include "ArpEngine.h"
#include "AppSettings.h"

void ArpEngine::latchHeldNotes() {}
void ArpEngine::unlatchHeldNotes (bool) {}
