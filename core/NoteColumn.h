#pragma once

class PatternRow;

/** One note cell of a pattern row: which held note it plays and how it is transposed. */
class NoteColumn
{
public:
    explicit NoteColumn (PatternRow* owner = nullptr) noexcept : row (owner) {}

    PatternRow* row;
    int note = 0;
    int trans = 0;
    int fixedNote = -1;
};
