// The texts a user types into the cells of the pattern grid. The first byte picks the cell and
// the view, the rest is the text. Whatever is typed, the row keeps its values in their ranges,
// and typing a cell's shown text back into it shows the same text.

#include "FuzzEnvironment.h"
#include "core/plugin/AppSettings.h"

namespace
{
    /** The bytes as the text a text editor would hand over: UTF-8 when they are valid UTF-8,
        else one character per byte. */
    juce::String textOf (const uint8_t* data, size_t size)
    {
        const auto* bytes = reinterpret_cast<const char*> (data);

        if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
            return juce::String::fromUTF8 (bytes, (int) size);

        juce::String text;

        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) data[i]);

        return text;
    }

    void checkRanges (const PatternRow& row)
    {
        using Check = FuzzEnvironment;

        for (const auto& cell : row.getCells())
        {
            const auto note = cell.getNoteIndex();
            const auto trans = cell.getTranspose();
            Check::check (note >= 0 && note <= NoteColumn::maxNoteIndex, "note index in 0..99");
            Check::check (std::abs (trans) <= NoteColumn::maxTranspose, "transposition in -99..99");
            Check::check (note > 0 || trans == 0, "an empty cell has no transposition");
        }

        const auto vel = row.getVelocity();
        const auto gate = row.getGate();
        const auto startOffset = row.getStartOffset();
        const auto repeat = row.getRepeat();
        Check::check (vel >= 0 && vel <= PatternRow::maxVelocity, "velocity in 0..127");
        Check::check (gate >= PatternRow::minGate && gate <= PatternRow::maxGate, "gate in 1..1600");
        Check::check (startOffset >= 0 && startOffset <= PatternRow::maxStartOffset, "start offset in 0..67");
        Check::check (repeat >= 1 && repeat <= PatternRow::maxRepeat, "repeat in 1..3");

        for (const auto& event : row.getCcEvents())
            Check::check (event.value >= 0 && event.value <= PatternRow::maxCcValue, "controller value in 0..127");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& model = FuzzEnvironment::get().getProcessor().getAppSettings();

    if (size == 0)
        return 0;

    // Selector bits: 0-3 the column (note cells 2 to 9, gate, velocity, offset, CC),
    // 4 the repeat view, 5 an odd row, 6 a shuffled pattern, 7 controller 74 for the CC column.
    const auto selector = data[0];
    const auto column = PatternRow::firstNoteColumn + selector % 12;

    const AppSettings::SongEdit lock (model);
    model.repeatView = (selector & 0x10) != 0;
    auto& pattern = *model.engine.getCurrentPattern();
    pattern.setShuffle ((selector & 0x40) != 0 ? 40 : 0);
    pattern.setLastCc ((selector & 0x80) != 0 ? 74 : 0);
    auto& row = *pattern.getRow ((selector & 0x20) != 0 ? 5 : 4);

    row.setValueFromText (textOf (data + 1, size - 1), column);
    checkRanges (row);

    const auto shown = row.getCellText (column);
    row.setValueFromText (shown, column);
    FuzzEnvironment::check (row.getCellText (column) == shown, "typing the shown text back shows the same text");
    checkRanges (row);

    // What an input changed, put back: the row, the undo snapshots its edits recorded and the
    // controller values it queued for output.
    row.reset();
    model.song.undoHistory.clear();
    model.song.undoIndex = -1;
    model.song.redoPending = false;
    model.pendingOutput.clear();
    return 0;
}
