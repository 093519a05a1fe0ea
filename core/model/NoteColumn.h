#pragma once

#include <juce_core/juce_core.h>

class PatternRow;

/** One note cell of a pattern row: which held note it plays and how it is transposed.

    Cells live by value inside their row and point back to it; whoever copies a row re-points
    the copies (see PatternRow's copying constructor). A cell's values are checked as its
    pattern's (see Pattern); a copy that belongs to no row goes unchecked. */
class NoteColumn
{
public:
    static constexpr int maxNoteIndex = 99;
    static constexpr int maxTranspose = 99;

    explicit NoteColumn (PatternRow* owner = nullptr) noexcept : row (owner) {}

    /** The cell's position 0 to 7 in its row, -1 when it is not one of the row's cells. */
    int getIndex() const noexcept;

    /** The held note the cell plays, 1 to 99; 0 for an empty cell. */
    int getNoteIndex() const noexcept;
    /** Semitones, -99 to 99; 0 for an empty cell. */
    int getTranspose() const noexcept;

    /** Above 0 picks that held note (at most 99); 0 or less empties the cell. */
    void setNoteIndex (int n);
    /** Ignored on an empty cell; a value outside -99..99 leaves the transposition as it is. */
    void setTranspose (int t);

    /** "-" for an empty cell, else the note index with its transposition: "3", "3+12", "3-5". */
    juce::String getText() const;
    /** Takes "5", "5+7", "5-12" and the clearing texts "", "-" and "0"; refuses anything else. */
    bool setFromText (const juce::String& text);

    /** Fills the cell from a "col" element, coercing every value into the cell's ranges. The
        element is of either kind Pattern::readFromXml takes. */
    template <typename Element>
    void readFromXml (const Element& element);

    PatternRow* row;

private:
    // Tests set states that no editor makes (see tests/unit/ModelTestAccess.h).
    friend struct ModelTestAccess;
    // The song document's writer reads the values as they are stored, in one pass whose thread
    // its caller checks (see Song::writeDocument).
    template <typename Sink> friend class DocumentWriter;

    void expectSongOrEngineLock (const char* reader) const noexcept;
    void expectSongAndEngineLocks (const char* change) const noexcept;
    void recordUndoSnapshot() const;

    int note = 0;
    int trans = 0;
    int fixedNote = -1;
};
