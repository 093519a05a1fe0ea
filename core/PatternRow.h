#pragma once

#include "CcEvent.h"
#include "NoteColumn.h"
#include <juce_core/juce_core.h>
#include <array>

class Pattern;

/** One step of a pattern: eight note cells, velocity, gate, start offset, repeat count and the
    controller values sent when the row starts. */
class PatternRow
{
public:
    explicit PatternRow (Pattern& owner);

    Pattern* pattern;
    std::array<NoteColumn, 8> columns;
    int vel;
    int gate;
    int startOffset = 0;
    int repeat = 1;
    juce::Array<CcEvent> ccEvents;

private:
    JUCE_DECLARE_NON_COPYABLE (PatternRow)
};
