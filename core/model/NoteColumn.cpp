#include "core/model/NoteColumn.h"
#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include "core/util/WellFormedText.h"

namespace
{
    bool isAsciiDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    int countLeadingDigits (const juce::String& text) noexcept
    {
        int count = 0;

        for (auto t = text.getCharPointer(); isAsciiDigit (*t); ++t)
            ++count;

        return count;
    }

    /** "+7", "-12": a sign and one or two digits. */
    bool isSignedTranspose (const juce::String& text) noexcept
    {
        const auto length = text.length();
        return (length == 2 || length == 3)
            && (text[0] == '+' || text[0] == '-')
            && isAsciiDigit (text[1])
            && (length == 2 || isAsciiDigit (text[2]));
    }
}

int NoteColumn::getIndex() const noexcept
{
    if (row == nullptr)
        return -1;

    const auto& cells = row->getCells();
    const auto index = this - cells.data();
    return juce::isPositiveAndBelow (index, (std::ptrdiff_t) cells.size()) ? (int) index : -1;
}

void NoteColumn::expectSongOrEngineLock (const char* reader) const noexcept
{
    if (row != nullptr)
        row->pattern->expectSongOrEngineLock (reader);
}

void NoteColumn::expectSongAndEngineLocks (const char* change) const noexcept
{
    if (row != nullptr)
        row->pattern->expectSongAndEngineLocks (change);
}

int NoteColumn::getNoteIndex() const noexcept
{
    expectSongOrEngineLock ("NoteColumn::getNoteIndex");
    return note;
}

int NoteColumn::getTranspose() const noexcept
{
    expectSongOrEngineLock ("NoteColumn::getTranspose");
    return trans;
}

void NoteColumn::recordUndoSnapshot() const
{
    row->pattern->song->pushUndoSnapshot (*row->pattern, true);
}

void NoteColumn::setNoteIndex (int n)
{
    expectSongAndEngineLocks ("NoteColumn::setNoteIndex");

    const auto newNote = n > 0 ? juce::jmin (n, maxNoteIndex) : 0;

    if (newNote == note)
        return;

    recordUndoSnapshot();
    note = newNote;

    if (note == 0)
        trans = 0;
}

void NoteColumn::setTranspose (int t)
{
    expectSongAndEngineLocks ("NoteColumn::setTranspose");

    if (note <= 0)
    {
        trans = 0;
        return;
    }

    if (t == trans)
        return;

    recordUndoSnapshot();

    if (std::abs (t) <= maxTranspose)
        trans = t;
}

juce::String NoteColumn::getText() const
{
    expectSongOrEngineLock ("NoteColumn::getText");

    if (note <= 0)
        return "-";

    juce::String text (note);

    if (trans > 0)
        text << "+" << trans;
    else if (trans < 0)
        text << trans;

    return text;
}

bool NoteColumn::setFromText (const juce::String& typed)
{
    expectSongAndEngineLocks ("NoteColumn::setFromText");

    // Typed or pasted text is outside input; it is cut in parts below.
    const auto text = wellFormedText (typed);

    // The accepted form is a note index that does not start with 0, optionally followed by a
    // sign and one or two digits of transposition: "5", "5+7", "5-12".
    const auto digits = countLeadingDigits (text);
    const auto rest = text.substring (digits);
    const bool isNote = digits > 0 && text[0] != '0' && (rest.isEmpty() || isSignedTranspose (rest));
    const bool isClear = text.isEmpty() || text == "-" || text == "0";

    if (! isNote && ! isClear)
        return false;

    const auto newNote = isNote ? juce::jmin (leadingInt (text.substring (0, digits)), maxNoteIndex) : 0;
    const auto newTrans = isNote ? leadingInt (rest) : 0;
    const auto newFixedNote = isNote ? fixedNote : -1;

    if (newNote == note && newTrans == trans && newFixedNote == fixedNote)
        return true;

    // One typed text is one step of the undo history, however many fields it changes. The
    // parsed values are already inside the cell's ranges, and a cleared cell has no
    // transposition, so they go in as they are.
    recordUndoSnapshot();
    note = newNote;
    trans = newTrans;
    fixedNote = newFixedNote;
    return true;
}
