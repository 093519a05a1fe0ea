// The editor's five menus and their handlers. Every menu is built from the model as its button
// is clicked, so its ticks and enables show the state of that moment; its handler runs only
// while the editor lives (PopupMenuExtended::show).

#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"
#include <bitset>
#include <map>
#include <vector>

namespace
{
    /** A menu item and the value that ticks it. */
    template <typename Value>
    struct Choice
    {
        // The item's text, or null for a value that a song document may hold but no menu item
        // offers: addChoices skips such an entry, while findChoice still finds it by its key.
        const char* text;
        // The setting key the item carries back to the handler; findChoice matches a chosen item's
        // key against it, so each key must be unique across the tables searched for the same item.
        const char* key;
        // Written into the model when the item is chosen, and compared with the current value to
        // tick the item; a current value that equals no entry ticks none.
        Value value;
    };

    // Each key is the speed itself as text: handleStartQuantiseMenuItem reads any key that is not
    // a start quantise as a number, so "0.75" becomes 0.75.
    constexpr Choice<float> speeds[] = {
        { "Speed: Normal", "1", 1.0f },
        { "Speed: Double", "2", 2.0f },
        { "Speed: Half", "0.5", 0.5f },
        { "Speed: 3/4", "0.75", 0.75f },
    };

    // The texts keep their trailing blanks. Start quantise 0 ("StartOff") comes only from a song
    // document: no item offers it, the handler still takes it.
    constexpr Choice<int> startQuantises[] = {
        { "DAW playback start quantise: Every step", "StartEvery1", 1 },
        { "DAW playback start quantise: Every 4 steps (default)", "StartEvery4", 2 },
        { "DAW playback start quantise: Every 8 steps ", "StartEvery8", 3 },
        { "DAW playback start quantise: Every 16 steps  (bar start)", "StartEvery16", 4 },
        { "DAW playback start quantise: Loop start (if looping)", "StartFromLoopStart", -1 },
        { nullptr, "StartOff", 0 },
    };

    // Offline delays in hundredths of a step; the last two are offered by no item.
    constexpr Choice<int> offlineDelays[] = {
        { "Offline delay: None (opening chords difficult)", "DelayOff", 0 },
        { "Offline delay: 1/4 step (default)", "Delay1/4", 25 },
        { "Offline delay: 1/2 step", "Delay1/2", 50 },
        { "Offline delay: 1 step", "Delay1", 100 },
        { nullptr, "Delay2", 200 },
        { nullptr, "Delay4", 400 },
    };

    // The values are the sustain pedal modes as the settings store them; applySettingsKey finds
    // the chosen key here before it tries any other table.
    constexpr Choice<int> sustainPedalModes[] = {
        { "Sustain pedal: Thru", "SustainPedalThru", 0 },
        { "Sustain pedal: Run arp", "SustainPedalRunArp", 1 },
        { "Sustain pedal: Toggle hold mode", "SustainPedalHoldMode", 2 },
    };

    // Keys such as "Vel96" are not all digits, so canonicalSettingKey leaves them as they are and
    // findChoice matches them directly.
    constexpr Choice<int> defaultVelocities[] = {
        { "Default velocity: 96", "Vel96", 96 },
        { "Default velocity: 100", "Vel100", 100 },
        { "Default velocity: 127", "Vel127", 127 },
    };

    // A linear search that returns the first entry whose key equals the given one, entries without
    // text included, or null when none does.
    template <typename Value, size_t size>
    const Choice<Value>* findChoice (const Choice<Value> (&choices)[size], const juce::String& key)
    {
        for (const auto& choice : choices)
            if (key == choice.key)
                return &choice;

        // Null tells the caller the key belongs to another table or to an action.
        return nullptr;
    }

    /** The items of the choices that a menu offers, the one holding current ticked. */
    template <typename Value, size_t size>
    void addChoices (PopupMenuExtended& menu, const Choice<Value> (&choices)[size], Value current)
    {
        // Entries are added in table order; the float comparison for speeds is exact, which holds
        // because the stored speed is parsed from the same key texts.
        for (const auto& choice : choices)
            if (choice.text != nullptr)
                menu.addItem (choice.text, {}, true, choice.value == current, choice.key);
    }

    /** The Settings menu's keys that are numbers are matched by their integer value. */
    juce::String canonicalSettingKey (const juce::String& key)
    {
        // Digits only, so "019" becomes "19" and matches the action map; "0.5" or an empty key has
        // other characters or none and comes back unchanged.
        return key.isNotEmpty() && key.containsOnly ("0123456789") ? juce::String (key.getIntValue()) : key;
    }

    /** Room for a copy of a saved set of held notes, made and written before the lock is taken,
        so that the copy neither allocates nor touches a fresh page inside the hold. */
    std::vector<int> makeRoomForSavedNotes()
    {
        // Constructing with the full size writes every element, so the storage is allocated and
        // touched here, outside any lock.
        std::vector<int> notes (ArpEngine::heldNoteCapacity);
        // Clearing keeps the capacity, leaving an empty vector that can take up to
        // heldNoteCapacity notes without growing.
        notes.clear();
        return notes;
    }
}

//==============================================================================
void ZelkAudioProcessorEditor::showMenu (juce::Button& button, PopupMenuExtended menu,
                                         void (ZelkAudioProcessorEditor::*handler) (const PopupMenuItem&))
{
    // The handler is a member pointer bound to this editor, so one showMenu serves all five menus.
    menu.show (&button, *this, [this, handler] (const PopupMenuItem& item) { (this->*handler) (item); });
}

//==============================================================================
PopupMenuExtended ZelkAudioProcessorEditor::createSpeedMenu()
{
    // Copied under the song lock and used after it is released, so building the menu holds no
    // lock.
    float speed = 1.0f;
    int startQuantise = 0;

    {
        const AppSettings::SongLock lock (*settings);
        speed = settings->song.speed;
        startQuantise = settings->song.startPos;
    }

    PopupMenuExtended menu;
    // A speed stored outside the four choices leaves every speed item unticked; the same goes for
    // start quantise 0, which has no item.
    addChoices (menu, speeds, speed);
    menu.menu.addSeparator();
    addChoices (menu, startQuantises, startQuantise);
    return menu;
}

// Both the speed items and the start quantise items of the Speed menu come here.
void ZelkAudioProcessorEditor::handleStartQuantiseMenuItem (const PopupMenuItem& item)
{
    const AppSettings::SongEdit edit (*settings);
    auto& song = settings->song;

    // Start quantise keys are words, never numbers, so they cannot be taken for a speed.
    if (const auto* start = findChoice (startQuantises, item.settingKey))
    {
        song.startPos = start->value;
        return;
    }

    // Any other key is a speed: "0.5" gives 0.5; a key that is not a number would give 0.
    song.speed = (float) item.settingKey.getDoubleValue();
    settings->uiSync.raise (UiSync::controlsChanged);
}

//==============================================================================
PopupMenuExtended ZelkAudioProcessorEditor::createUsedCcsMenu()
{
    // One bit per MIDI CC number, 0 to 127, read under the song lock.
    std::bitset<128> used;
    int lastCC = 0;

    {
        const AppSettings::SongLock lock (*settings);
        const auto& pattern = *settings->engine.getCurrentPattern();
        used = pattern.getUsedCcMask();
        lastCC = pattern.getLastCc();
    }

    PopupMenuExtended menu;

    // With no CC used the menu is empty.
    if (used.none())
        return menu;

    menu.menu.addSectionHeader ("Used CCs");

    for (int number = 0; number < (int) used.size(); ++number)
        if (used[(size_t) number])
            menu.addItem (juce::String (number), {}, true, number == lastCC, juce::String (number + 1));

    return menu;
}

void ZelkAudioProcessorEditor::selectUsedCc (const PopupMenuItem& item)
{
    {
        const AppSettings::SongEdit edit (*settings);
        // Example: key "1" gives 1 - 1 = 0; a key that is not a number reads 0 and gives -1, which
        // the clamp turns into 0.
        settings->engine.getCurrentPattern()->setLastCc (juce::jlimit (0, 127, item.settingKey.getIntValue() - 1));
    }

    settings->uiSync.raise (UiSync::controlsChanged);
    settings->uiSync.raise (UiSync::ccColumnChanged);
}

//==============================================================================
PopupMenuExtended ZelkAudioProcessorEditor::createPatternMenu()
{
    // Read under the song lock; the saved notes below need the model lock instead, so the two
    // reads are in separate scopes.
    bool severalPatterns = false, isFirst = true, chained = false;
    auto heldNotes = makeRoomForSavedNotes(), pressedNotes = makeRoomForSavedNotes();

    {
        const AppSettings::SongLock lock (*settings);
        severalPatterns = settings->hasMoreThanOnePattern();
        // A negative index counts as the first pattern too, which disables the chain item.
        isFirst = settings->engine.getCurrentPatternIndex() <= 0;
        chained = settings->engine.getCurrentPattern()->isChainedAfterPrevious();
    }

    {
        const AppSettings::ModelLock lock (*settings);
        const auto& engine = settings->engine;
        heldNotes = engine.savedHeldNotes[1];
        pressedNotes = engine.savedHeldNotes[0];
    }

    // The texts are made after the lock is released, from the copies.
    const auto lastHeld = settings->getSavedNotesText (heldNotes);
    const auto lastPressed = settings->getSavedNotesText (pressedNotes);

    PopupMenuExtended menu;
    auto& m = menu.menu;
    m.addSectionHeader ("Pattern");
    menu.addItem ("Add new", "Ctrl + Ins", true, false, {});
    menu.addItem ("Rename", "Ctrl + F2", true, false, {});
    m.addSeparator();
    menu.addItem ("Copy", "Ctrl + F4", true, false, {});
    menu.addItem ("Paste", "Ctrl + F5", true, false, {});
    menu.addItem ("Duplicate", "Ctrl + F6", true, false, {});
    menu.addItem ("Duplicate and chain after", "Ctrl + F7", true, false, {});
    m.addSeparator();
    menu.addItem ("Clear", "Ctrl + F3", true, false, {});
    // Delete is disabled when the song has one pattern; the key command checks the same condition
    // before it asks.
    menu.addItem ("Delete", "Ctrl + Del", severalPatterns, false, {});
    m.addSeparator();
    menu.addItem ("Previous pattern", "Ctrl + Up", true, false, {});
    menu.addItem ("Next pattern", "Ctrl + Down", true, false, {});
    m.addSeparator();
    menu.addItem ("Move pattern up", "Ctrl + Shift + Alt + Up", true, false, {});
    menu.addItem ("Move pattern down", "Ctrl + Shift + Alt + Down", true, false, {});
    m.addSeparator();
    menu.addItem ("Clear pressed notes", "Esc", true, false, {});
    // A restore item is disabled when its saved set gives an empty text.
    menu.addItem ("Restore last held notes " + lastHeld, "F11", lastHeld.isNotEmpty(), false, {});
    menu.addItem ("Restore last pressed notes " + lastPressed, "F12", lastPressed.isNotEmpty(), false, {});
    m.addSeparator();
    menu.addItem ("Chain this pattern after previous", "F10", ! isFirst, chained, {});
    return menu;
}

// The item's shortcut text is turned back into a key press, so a menu choice runs exactly what the
// key runs; while a dialog shows, keyPressed ignores it.
void ZelkAudioProcessorEditor::playMenuShortcut (const PopupMenuItem& item)
{
    keyPressed (PopupMenuExtended::shortcutToKeyPress (item), this);
    refreshFromModel();
}

//==============================================================================
PopupMenuExtended ZelkAudioProcessorEditor::createMidiExportMenu()
{
    // Source 1 is the played performance, 2 the pattern with the last chord, 3 the last long input
    // notes.
    const auto live = settings->readMidiExportMenuValues();
    const auto steps = live.playedSteps;
    const auto chord = settings->getSavedNotesText (live.lastChord);
    const auto source = settings->midiExportSource;
    const auto length = settings->midiExportSteps;
    const auto played = source == 1;

    PopupMenuExtended menu;
    auto& m = menu.menu;
    m.addSectionHeader ("MIDI Export");
    // Example: 1 step gives "(1 step)", 0 or 5 steps give "steps".
    menu.addItem ("Export: Just played note performance (" + juce::String (steps) + " step" + (steps == 1 ? "" : "s") + ")",
                  {}, true, played, "RecordedNotes");
    menu.addItem ("Export: Pattern with last pressed input note(s) " + chord, {}, true, source == 2, "PatternNotes");
    menu.addItem ("Export: Last pressed long input note(s) " + chord, {}, true, source == 3, "LastInputNotes");
    m.addSeparator();
    // Enabled only for the played source; its handler changes nothing.
    menu.addItem ("Adjust note sequence to BPM normal speed (i.e. if played slower)", {}, played,
                  settings->exportAdjustToBpm, "AdjustBPM");
    m.addSeparator();
    // Length 0 means the natural length: the played length for source 1, else the pattern's steps.
    menu.addItem (played ? "Length: per played" : "Length: per pattern steps", {}, true, length == 0, "PerSteps");

    // Fixed lengths apply only to the pattern sources, so they are disabled for the played one.
    for (const auto fixed : { 16, 32, 64 })
        menu.addItem ("Length: " + juce::String (fixed) + " steps", {}, ! played, length == fixed, juce::String (fixed));

    return menu;
}

void ZelkAudioProcessorEditor::handleMidiExportMenuItem (const PopupMenuItem& item)
{
    // A save writes every key: start from what the file holds now, so that a change another
    // instance saved in the meantime is not written back over.
    settings->load (false);

    const auto& key = item.settingKey;

    if (key == "RecordedNotes")
    {
        // The fixed lengths are disabled for this source, so the length goes back to the natural
        // one.
        settings->midiExportSource = 1;
        settings->midiExportSteps = 0;
    }
    else if (key == "PatternNotes")
    {
        settings->midiExportSource = 2;
    }
    else if (key == "LastInputNotes")
    {
        settings->midiExportSource = 3;
    }
    else if (key == "PerSteps")
    {
        settings->midiExportSteps = 0;
    }
    else if (key == "16" || key == "32" || key == "64")
    {
        // Only these three texts reach here, so the value is always 16, 32 or 64.
        settings->midiExportSteps = key.getIntValue();
    }

    // "AdjustBPM" changes nothing: the export always places played notes at normal speed.
    settings->save();
}

//==============================================================================
PopupMenuExtended ZelkAudioProcessorEditor::createSettingsMenu()
{
    // The instance settings live in the song and are read under its lock; the global ones are read
    // from the settings object directly.
    bool shared = false;
    int offlineDelay = 0;

    {
        const AppSettings::SongLock lock (*settings);
        shared = settings->song.globalPatternSettings;
        offlineDelay = settings->song.offlineDelaySteps;
    }

    const auto& s = *settings;
    const auto width = getWidth();
    const auto height = getHeight();

    PopupMenuExtended menu;
    auto& m = menu.menu;
    m.addSectionHeader ("Settings (global)");
    menu.addItem ("Send all notes off", {}, true, false, "AllNotesOff");
    menu.addItem ("Send CCs while editing", {}, true, s.sendCCsWhileEditing, "19");
    menu.addItem ("Use numpad", {}, true, s.useNumpad, "UseNumpad");
    menu.addItem ("Focus grid when mouse over", {}, true, s.focusGridOnMouseOver, "FocusGridOnMouseOver");
    // Ticked when the editor's current size equals the saved default.
    menu.addItem ("Set this window size as default (" + juce::String (width) + " x " + juce::String (height) + ")", {}, true,
                  s.windowWidth == width && s.windowHeight == height, "SaveWinSize");
    menu.addItem ("Set custom window size", {}, true, false, "SetWinSize");
    menu.addItem ("Open GL", {}, true, s.openGL, "OpenGL");
    m.addSeparator();
    menu.addItem ("Grid numbering starts from 0", {}, true, s.gridNumbersFromZero, "GridNumbersFromZero");
    menu.addItem ("Grid numbering starts from 1", {}, true, ! s.gridNumbersFromZero, "GridNumbersFromOne");
    m.addSeparator();
    menu.addItem ("Grid wrapping", {}, true, s.gridWrapping, "5");
    // Enabled only while grid wrapping is on.
    menu.addItem ("Grid wrap between chained patterns", {}, s.gridWrapping, s.gridWrappingChained, "18");
    m.addSeparator();
    menu.addItem ("Middle C is C3", {}, true, s.middleC == 3, "C3");
    menu.addItem ("Middle C is C4", {}, true, s.middleC == 4, "C4");
    m.addSeparator();
    addChoices (menu, sustainPedalModes, s.sustainPedal.load());
    m.addSeparator();
    addChoices (menu, defaultVelocities, s.defaultVelocity);
    m.addSeparator();
    menu.addItem ("Theme: Dark", {}, true, s.themeName == "Dark", "Dark");
    menu.addItem ("Theme: Light", {}, true, s.themeName == "Light", "Light");
    m.addSeparator();
    menu.addItem ("Check for updates on startup", {}, true, s.checkForUpdates, "95");

    // The instance's own settings in a second column.
    PopupMenuItem about;
    // Taking the next id keeps it apart from the ids that addItem hands out.
    about.itemID = menu.nextItemId++;
    about.text = "About";
    about.settingKey = "About";
    // Starts a second column after this item, which holds the instance settings.
    about.shouldBreakAfter = true;
    menu.addPopupMenuItem (about);

    m.addSectionHeader ("Settings (instance)");
    menu.addItem ("Patterns share same note priority/not found/gate reduce/shuffle", {}, true, shared,
                  "GlobalPatternSettings");
    m.addSeparator();
    addChoices (menu, offlineDelays, offlineDelay);
    return menu;
}

void ZelkAudioProcessorEditor::handleSettingsMenuItem (const PopupMenuItem& item)
{
    // A save writes every key: start from what the file holds now, so that a change another
    // instance saved in the meantime is not written back over.
    settings->load (false);
    // The key is made canonical first, so a number written with leading zeros still finds its
    // action.
    applySettingsKey (canonicalSettingKey (item.settingKey));

    // Set back without a notification, so the button does not click again.
    settingsButton->setToggleState (false, juce::dontSendNotification);
    settings->save();
    // Every part of the user interface refreshes, whatever the key changed.
    settings->uiSync.raiseAllChangeFlags();
}

// Tables first, then named actions; a key found nowhere changes nothing, and the caller still
// saves.
void ZelkAudioProcessorEditor::applySettingsKey (const juce::String& key)
{
    auto& s = *settings;

    if (const auto* pedal = findChoice (sustainPedalModes, key))
    {
        s.sustainPedal = pedal->value;
        return;
    }

    if (const auto* velocity = findChoice (defaultVelocities, key))
    {
        s.defaultVelocity = velocity->value;
        return;
    }

    if (const auto* delay = findChoice (offlineDelays, key))
    {
        // Only this table writes the song, so only it takes the song edit.
        const AppSettings::SongEdit edit (s);
        s.song.offlineDelaySteps = delay->value;
        return;
    }

    using Editor = ZelkAudioProcessorEditor;
    using Action = void (*) (Editor&, AppSettings&);

    // Built once on the first call; each lambda captures nothing, so it converts to a plain
    // function pointer.
    static const std::map<juce::String, Action> actions {
        { "GridNumbersFromZero", [] (Editor& e, AppSettings& a) { a.gridNumbersFromZero = true; e.updatePatternComboBox(); } },
        { "GridNumbersFromOne",  [] (Editor& e, AppSettings& a) { a.gridNumbersFromZero = false; e.updatePatternComboBox(); } },
        { "C3",                  [] (Editor&, AppSettings& a) { a.middleC = 3; } },
        { "C4",                  [] (Editor&, AppSettings& a) { a.middleC = 4; } },
        { "5",                   [] (Editor&, AppSettings& a) { a.gridWrapping = ! a.gridWrapping; } },
        { "18",                  [] (Editor&, AppSettings& a) { a.gridWrappingChained = ! a.gridWrappingChained; } },
        { "19",                  [] (Editor&, AppSettings& a) { a.sendCCsWhileEditing = ! a.sendCCsWhileEditing; } },
        { "95",                  [] (Editor&, AppSettings& a) { a.checkForUpdates = ! a.checkForUpdates; } },
        { "UseNumpad",           [] (Editor&, AppSettings& a) { a.useNumpad = ! a.useNumpad; } },
        { "FocusGridOnMouseOver", [] (Editor&, AppSettings& a) { a.focusGridOnMouseOver = ! a.focusGridOnMouseOver; } },
        { "DBGINFO",             [] (Editor&, AppSettings& a) { a.debugShowInfo = ! a.debugShowInfo; } },
        { "SaveWinSize",         [] (Editor& e, AppSettings& a) { a.setWindowSize (e.getWidth(), e.getHeight()); } },
        { "SetWinSize",          [] (Editor& e, AppSettings&) { e.showWindowSizePrompt(); } },
        { "About",               [] (Editor& e, AppSettings&) { e.showAbout(); } },
        { "OpenGL", [] (Editor& e, AppSettings& a)
            {
                // The context is attached or not only when an editor is built.
                a.openGL = ! a.openGL;
                // The setting is saved by the caller; the running editor keeps its context until
                // it is closed.
                e.prompt.showInfo ("Please close and reopen plugin window to apply change.", "Open GL");
            } },
        { "AllNotesOff", [] (Editor&, AppSettings& a)
            {
                // The engine reads allNotesOffRequested before noteOffForAll128: the wider request
                // is set first, so it is in place whenever the plain one is taken.
                if (juce::ModifierKeys::currentModifiers.isCtrlDown())
                    a.noteOffForAll128 = true;

                // Set last, after the optional wider request, as the comment above explains.
                a.allNotesOffRequested = true;
            } },
        { "GlobalPatternSettings", [] (Editor&, AppSettings& a)
            {
                const AppSettings::SongLock lock (a);
                // Passing the negated flag turns sharing on or off in a single call.
                a.song.syncGlobalPatternSettings (! a.song.globalPatternSettings);
            } },
        { "Dark",  [] (Editor& e, AppSettings& a) { a.setTheme ("Dark"); e.sendLookAndFeelChange(); e.repaint(); } },
        { "Light", [] (Editor& e, AppSettings& a) { a.setTheme ("Light"); e.sendLookAndFeelChange(); e.repaint(); } },
        // Resets the current pattern as the Pattern menu's "Clear" does, without asking.
        { "80", [] (Editor& e, AppSettings& a) { a.clearCurrentPattern(); e.updatePatternComboBox(); } },
    };

    // Keys that reach the map but have no entry fall through without effect.
    if (const auto found = actions.find (key); found != actions.end())
        found->second (*this, s);
}
