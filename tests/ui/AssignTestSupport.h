#pragma once

#include "TableTestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "ui/AssignComponent.h"
#include <gtest/gtest.h>
#include <vector>

/** One trigger as a test writes it: key (-1 none), chord, pattern index (-1 none). */
struct TriggerValues
{
    int note;
    std::vector<int> held;
    int pattern;
};

/** A processor, whose engine the assign page captures from, and the ASSIGN page on the
    desktop at 700 x 357 pixels (16 rows of 21 pixels below a strip of 21) with the table
    holding the keyboard focus. The song has eight patterns, the third of them current, and
    shows pattern numbers from 1. */
struct AssignRig
{
    static constexpr int numPatterns = 8;
    static constexpr int currentPattern = 2;

    AssignRig()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        settings.setTheme ("Dark");
        settings.lookAndFeel.editorWidth = 730;
        settings.lookAndFeel.editorHeight = 530;
        settings.gridNumbersFromZero = false;
        addPatterns();

        page = std::make_unique<AssignComponent> (&settings);
        page->setBounds (0, 0, 700, 357);
        desktop = std::make_unique<OnDesktop> (*page);
        desktop->window.setLookAndFeel (&settings.lookAndFeel);
        table().grabKeyboardFocus();
    }

    ~AssignRig()
    {
        if (desktop != nullptr)
            desktop->window.setLookAndFeel (nullptr);
    }

    AssignSource& source()    { return page->assignSource; }
    AssignTable& table()      { return page->assignTable; }

    /** A key as the window system delivers it to the focused table. */
    bool type (const juce::KeyPress& key)    { return typeKey (*desktop, key); }

    /** Replaces the song's triggers, no empty one added. */
    void setTriggers (const std::vector<TriggerValues>& values)
    {
        const AppSettings::SongEdit lock (settings);
        auto& song = settings.song;
        removeAllTriggers (song);

        for (const auto& v : values)
        {
            auto& trigger = appendTrigger (song);
            raw (trigger).note = v.note;
            trigger.setHeldNotes (juce::Array<int> (v.held.data(), (int) v.held.size()));

            if (v.pattern >= 0)
                trigger.setPatternByIndex (v.pattern);
        }
    }

    /** The triggers as "60 [60 64] 1 | - [] -": key, chord, pattern index. */
    std::string triggers()
    {
        const AppSettings::SongLock lock (settings);
        juce::StringArray rows;

        for (const auto* trigger : settings.song.getTriggers())
        {
            juce::StringArray held;

            for (auto note : trigger->getHeldNotes())
                held.add (juce::String (note));

            const auto note = trigger->getNote();
            rows.add ((note < 0 ? juce::String ("-") : juce::String (note))
                      + " [" + held.joinIntoString (" ") + "] "
                      + (trigger->hasPattern() ? juce::String (trigger->getPatternIndex()) : juce::String ("-")));
        }

        return rows.joinIntoString (" | ").toStdString();
    }

    /** Puts the cursor on the cell without a selection, as a click would. */
    void placeCursor (int column, int row)
    {
        source().cursorColumn = column;
        source().cursorRow = row;
        source().clearSelection();
    }

    /** One block of 512 samples through the processor with the messages at its start; what
        came out. */
    juce::MidiBuffer play (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;

        for (const auto& message : messages)
            midi.addEvent (message, 0);

        process (midi);
        return midi;
    }

    void press (std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;

        for (auto note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        process (midi);
    }

    void release (int note)
    {
        play ({ juce::MidiMessage::noteOff (1, note) });
    }

    bool captureFlag() const    { return settings.midiCaptureActive.load(); }

    /** What read gives, read under the song lock as every reader away from the audio thread reads. */
    template <typename Read>
    auto readSong (Read&& read)
    {
        const AppSettings::SongLock lock (settings);
        return read();
    }

    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    AppSettings& settings { processor.getAppSettings() };
    std::unique_ptr<AssignComponent> page;
    std::unique_ptr<OnDesktop> desktop;

private:
    void process (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> audio (2, 512);
        processor.processBlock (audio, midi);
    }

    void addPatterns()
    {
        auto& song = settings.song;
        std::vector<std::unique_ptr<Pattern>> built;

        for (int i = 1; i < numPatterns; ++i)
        {
            built.push_back (std::make_unique<Pattern> (song));
            built.back()->reset (true);
            built.back()->rename ("P" + juce::String (i));
        }

        const AppSettings::SongEdit lock (settings);

        for (auto& pattern : built)
            song.setPattern (song.getNumPatterns(), std::move (pattern));

        settings.engine.setCurrentPatternIndex (currentPattern, true);
    }
};

/** The "Assign Edit" menu's item with the text, as the page builds it now. */
inline PopupMenuItem menuItem (AssignComponent& page, const juce::String& text)
{
    for (const auto& item : page.createAssignEditMenu().items)
        if (item.text == text)
            return item;

    ADD_FAILURE() << "no item " << text;
    return {};
}

inline juce::KeyPress keyWith (int keyCode, int modifierFlags, juce::juce_wchar character = 0)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (modifierFlags), character);
}

// Keys as X11 delivers them: "+" with shift, Delete with the DEL character, ctrl + letters with
// their control characters.
namespace keys
{
    constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr auto alt = juce::ModifierKeys::altModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;

    inline juce::KeyPress digit (char d)         { return plainKey (d, (juce::juce_wchar) d); }
    inline juce::KeyPress plus()                 { return keyWith ('+', shift, '+'); }
    inline juce::KeyPress altPlus()              { return keyWith ('+', shift | alt, '+'); }
    inline juce::KeyPress minus()                { return plainKey ('-', '-'); }
    inline juce::KeyPress altMinus()             { return keyWith ('-', alt, '-'); }
    inline juce::KeyPress equals()               { return plainKey ('=', '='); }
    inline juce::KeyPress del()                  { return plainKey (juce::KeyPress::deleteKey, 0x7f); }
    inline juce::KeyPress backspace()            { return plainKey (juce::KeyPress::backspaceKey, 8); }
    inline juce::KeyPress enter()                { return plainKey (juce::KeyPress::returnKey, '\r'); }
    inline juce::KeyPress escape()               { return plainKey (juce::KeyPress::escapeKey, 27); }
    inline juce::KeyPress f2()                   { return plainKey (juce::KeyPress::F2Key); }
    inline juce::KeyPress f5()                   { return plainKey (juce::KeyPress::F5Key); }
    inline juce::KeyPress ctrlC()                { return keyWith ('c', ctrl, 3); }
    inline juce::KeyPress ctrlV()                { return keyWith ('v', ctrl, 22); }
    inline juce::KeyPress ctrlX()                { return keyWith ('x', ctrl, 24); }
    inline juce::KeyPress letter (char c)        { return plainKey (c, (juce::juce_wchar) c); }
    inline juce::KeyPress right()                { return plainKey (juce::KeyPress::rightKey); }
    inline juce::KeyPress shiftDown()            { return keyWith (juce::KeyPress::downKey, shift); }
}
