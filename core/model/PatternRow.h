#pragma once

#include "core/model/CcEvent.h"
#include "core/model/NoteColumn.h"
#include <juce_core/juce_core.h>
#include <array>

class Pattern;

/** One step of a pattern: eight note cells, velocity, gate, start offset, repeat count and the
    controller values sent when the row starts.

    Row and cell operations take the pattern grid's column ids: 2 to 9 the note cells, 10 gate,
    11 velocity, 12 start offset (the repeat count while the grid's repeat view is on), 13 the
    value for the pattern's CC lane. Every setter records an undo snapshot of the current pattern
    before it changes anything. The getters the engine uses neither allocate nor lock.

    Its values are reached only through the functions below, which debug builds check as its
    pattern's (see Pattern): a read holds the song lock or the engine lock, a change both. */
class PatternRow
{
public:
    enum ColumnId
    {
        rowNumberColumn = 1,
        firstNoteColumn = 2,
        lastNoteColumn = 9,
        gateColumn = 10,
        velocityColumn = 11,
        offsetColumn = 12,
        ccColumn = 13
    };

    static constexpr int numColumns = 8;
    static constexpr int maxVelocity = 127;
    static constexpr int minGate = 1;
    static constexpr int maxGate = 1600;
    static constexpr int maxStartOffset = 67;
    static constexpr int maxRepeat = 3;
    static constexpr int maxCcValue = 127;

    explicit PatternRow (Pattern& owner);
    /** A copy of source that belongs to owner; its note cells point to this row. */
    PatternRow (Pattern& owner, const PatternRow& source);

    /** This row's values become those of source; the room this row has for controller values
        is reused. Records no undo snapshot. */
    void copyValuesFrom (const PatternRow& source);
    /** Room for as many controller values as source holds, so that copying it allocates
        nothing. */
    void makeRoomFor (const PatternRow& source);

    /** Default velocity and gate, no offset, one note-on, no controller values, empty cells;
        records no undo snapshot. */
    void reset();
    /** The row's position in its pattern, -1 when it is not there. */
    int getIndex() const noexcept;

    // Stored values ---------------------------------------------------------------------------
    int getVelocity() const noexcept;
    /** The gate as stored, in percent of a step; see getEffectiveGate for what plays. */
    int getGate() const noexcept;
    /** The start offset as stored, in hundredths of a step; see getEffectiveStartOffset. */
    int getStartOffset() const noexcept;
    int getRepeat() const noexcept;
    /** The note cells 0 to 7, to read while the lock that was held for this call is still held;
        a cell is changed through its own setters. */
    const std::array<NoteColumn, numColumns>& getCells() const noexcept;
    NoteColumn& getCell (int cellIndex) noexcept;
    const NoteColumn& getCell (int cellIndex) const noexcept;
    /** The controller values, in the order they were set. */
    const juce::Array<CcEvent>& getCcEvents() const noexcept;

    // Setters; each clamps to the row's ranges ----------------------------------------------
    void setVelocity (int v);
    /** With the pattern's length adjustment on, a gate of 100 or less ends at the step end. */
    void setGate (int g);
    /** False when this row's offset comes from the shuffle or o is the stored offset. */
    bool setStartOffset (int o);
    /** False when r is the stored count. */
    bool setRepeat (int r);
    /** Below 0 removes the controller's value; otherwise stores it at the end of the row's list
        and, when editing may be heard, queues it for output. */
    void setCcValue (int cc, int v);
    /** Odd rows take their offset from the shuffle while the pattern shuffles. */
    bool canEditStartOffset() const noexcept;
    /** Queues a controller message for the live engine's next block, unless the arpeggiator
        runs or the setting is off. */
    void sendCcWhileEditing (int cc, int v) const;
    /** The row's value for the controller, -1 when it has none. */
    int getCcValue (int cc) const noexcept;

    // By column id ---------------------------------------------------------------------------
    int getValue (int column, bool transposePart) const;
    void setValue (int column, int value, bool transposePart);
    void resetValue (int column);
    /** One step of the grid's "+" and "-": fine steps by delta, coarse steps to the next
        multiple of 25 (gate) or 16 (velocity, offset, CC); the setters clamp. */
    void adjustValue (int column, int delta, bool coarse, bool transposePart, bool severalCells);

    // Texts ------------------------------------------------------------------------------------
    /** The text of note cell 0 to 7; empty for any other index. */
    juce::String getNoteText (int cellIndex) const;
    juce::String getGateText() const;
    juce::String getVelocityText() const;
    juce::String getStartOffsetText() const;
    juce::String getRepeatText() const;
    juce::String getCcText() const;
    juce::String getCellText (int column) const;

    /** Applies typed text to a column; false when the column refuses it. Numbers are read like
        atoi, saturating, so no typed digits can overflow. */
    bool setValueFromText (const juce::String& text, int column);
    bool setNoteFromText (int cellIndex, const juce::String& text);
    bool setGateFromText (const juce::String& text);
    bool setVelocityFromText (const juce::String& text);
    bool setStartOffsetFromText (const juce::String& text);
    bool setRepeatFromText (const juce::String& text);
    bool setCcFromText (const juce::String& text);

    // What the engine plays -------------------------------------------------------------------
    /** The start offset, or round(shuffle x 0.67) on odd rows while the pattern shuffles. */
    int getEffectiveStartOffset() const noexcept;
    /** The gate, ended at the step end for offset rows when the pattern adjusts lengths. */
    int getEffectiveGate() const noexcept;
    /** The effective gate scaled by the pattern's gate adjust, at least 1. */
    int getAdjustedGate() const noexcept;
    /** The same three for a row known to stand at index in its pattern: the engine asks on every
        tick it handles and knows the index, so the row is not looked for. */
    int getEffectiveStartOffset (int index) const noexcept;
    int getEffectiveGate (int index) const noexcept;
    int getAdjustedGate (int index) const noexcept;

    // Song document ----------------------------------------------------------------------------
    /** Fills the row from a "row" element, coercing every value into the row's ranges. The
        element is of either kind Pattern::readFromXml takes. */
    template <typename Element>
    void readFromXml (const Element& element);

    /** The owner, for the row's whole life. */
    Pattern* pattern;

private:
    // Tests set states that no editor makes (see tests/unit/ModelTestAccess.h).
    friend struct ModelTestAccess;
    // The song document's writer reads the values as they are stored, in one pass whose thread
    // its caller checks (see Song::writeDocument).
    template <typename Sink> friend class DocumentWriter;

    std::array<NoteColumn, numColumns> columns;
    int vel;
    int gate;
    int startOffset = 0;
    int repeat = 1;
    juce::Array<CcEvent> ccEvents;

    void recordUndoSnapshot() const;
    void removeCcValue (int cc);
    NoteColumn* getColumn (int column) noexcept;
    const NoteColumn* getColumn (int column) const noexcept;
    bool isRepeatView() const noexcept;
    int getLastCc() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (PatternRow)
};
