#pragma once

#include "ui/PopupMenuExtended.h"
#include "editor/DefaultBrowser.h"
#include "editor/UpdateCheck.h"
#include "ui/AssignComponent.h"
#include "ui/ComboBoxExtended.h"
#include "ui/LabelExtended.h"
#include "ui/ListBoxExtended.h"
#include "ui/ListBoxListener.h"
#include "ui/ListBoxSource.h"
#include "ui/PatternComponent.h"
#include "ui/PromptComponent.h"
#include "ui/SliderExtended.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class LookAndFeel1;
class ZelkAudioProcessor;

/** The plug-in's window: the main controls on the left, the pattern box and its buttons on top,
    the eight held-note slots, and the PATTERN and ASSIGN pages below them. Every child sits on
    a 730 x 530 design, scaled by the window's size.

    The model belongs to the processor and outlives every editor; the editor reads the song only
    under the song lock, and the engine's lists under the engine lock, and learns of changes through the change flags and display events of UiSync,
    which its refresh timer consumes (EditorRefresh.cpp). While it shows, it raises
    UiSync::displayShowing, so the engine posts display events only then.

    Sources by concern: construction, size rules and layout here in ZelkAudioProcessorEditor.cpp,
    painting in EditorPaint.cpp, the timers and the refresh in EditorRefresh.cpp, the key
    commands and their prompts in EditorKeys.cpp, the listeners of the controls in
    EditorControls.cpp, the menus and their handlers in EditorMenus.cpp, the mouse gestures and
    the drag of the MIDI file in EditorMouse.cpp, the About box, the window-size dialog and the
    update check in EditorDialogs.cpp.

    Message thread only. */
class ZelkAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Button::Listener,
                                 public juce::Slider::Listener,
                                 public juce::MultiTimer,
                                 public juce::ComboBox::Listener,
                                 public juce::KeyListener,
                                 public ListBoxListener,
                                 public juce::DragAndDropContainer,
                                 public juce::FocusChangeListener
{
public:
    /** The tab component of the two pages, which it never deletes: they are editor members. */
    class ArpTabbedComponent : public juce::TabbedComponent
    {
    public:
        explicit ArpTabbedComponent (AppSettings* settings);

        /** Remembers the page shown last in the model. */
        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

        AppSettings* settings;

        static constexpr int tabBarDepth = 30;
    };

    explicit ZelkAudioProcessorEditor (ZelkAudioProcessor& owner);
    ~ZelkAudioProcessorEditor() override;

    // Size rules -------------------------------------------------------------------------------
    static constexpr int designWidth = 730;
    static constexpr int designHeight = 530;
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 800;
    /** The largest side allowed where no main display is reported (headless hosts). */
    static constexpr int maximumSideWithoutDisplay = 16384;

    /** The song's size when both its sides are above 0, else the settings' size when both its
        sides are, else the default. */
    static juce::Point<int> chooseInitialSize (juce::Point<int> songSize, juce::Point<int> settingsSize);
    /** The main display's user area, or a large size without one; never below the design. */
    static juce::Point<int> chooseMaximumSize (std::optional<juce::Rectangle<int>> mainDisplayUserArea);
    /** chooseMaximumSize of the desktop's main display as it is now. */
    static juce::Point<int> getMaximumSizeOnThisDesktop();

    // juce::Component --------------------------------------------------------------------------
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Timers and refresh (EditorRefresh.cpp) --------------------------------------------------
    static constexpr int refreshTimer = 1;
    static constexpr int settingsWatchTimer = 4;

    /** The refresh timer keeps the focus and consumes UiSync while the editor shows; its first
        tick that finds the editor showing also starts the update check at start-up when that is
        due. The settings watch reloads the settings file after a save in this process. */
    void timerCallback (int timerId) override;
    /** Consumes what the engine, the tables, the menus and the host left in UiSync. Call it
        after a change made from the editor, so the change shows at once. */
    void refreshFromModel();
    /** Refills the pattern box from the song and selects the current pattern, without a
        change notification; raises controlsChanged. */
    void updatePatternComboBox();
    /** Gives the keyboard focus to the page shown, unless it already holds it. Call while the
        editor shows. */
    void focusVisibleTab();
    /** Whether every control shows what it can of the model: the tempo to two decimals, a value
        beyond a slider's range as the range's end. The refresh raises controlsChanged when not. */
    bool controlsShowModel();
    /** Colours taken from the theme onto the controls that hold their own; runs for every
        look-and-feel change sent to the editor. */
    void lookAndFeelChanged() override;

    // Key commands and their prompts (EditorKeys.cpp) -----------------------------------------
    /** Opens "Rename Pattern" for the current pattern. */
    void showRenamePatternPrompt();
    /** The prompts' result callbacks: on 0 (OK) each acts on the pattern the prompt asked
        about, when it still exists; all return true, so the prompt closes. */
    bool applyPatternRename (int result, const juce::String& patternId, const juce::TextEditor& field);
    bool clearCurrentPattern (int result, const juce::String& patternId);
    bool deleteCurrentPattern (int result, const juce::String& patternId);

    // Listeners of the controls (EditorControls.cpp) -----------------------------------------
    /** The buttons that act at once, and the five that open a menu. */
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    /** NOTE PRIORITY and NOT FOUND; a notification without a selected item changes nothing. */
    void selectionChanged (ListBoxExtended* list, ListBoxSource* source) override;
    /** The pattern box: a pattern, or, after a question, "Load demo patterns" or "Clear
        patterns". */
    void comboBoxChanged (juce::ComboBox* box) override;
    /** Asks the question; OK replaces the whole song, CANCEL and Escape change nothing. */
    void askBeforeReplacingSong (const juce::String& question, void (AppSettings::*replace)());

    // Menus (EditorMenus.cpp) ------------------------------------------------------------------
    // Each menu is built from the model when its button is clicked, and answered by its handler.
    PopupMenuExtended createSpeedMenu();
    /** Empty when the current pattern uses no controller. */
    PopupMenuExtended createUsedCcsMenu();
    PopupMenuExtended createPatternMenu();
    PopupMenuExtended createMidiExportMenu();
    PopupMenuExtended createSettingsMenu();

    /** The song's speed, or its start quantise. */
    void handleStartQuantiseMenuItem (const PopupMenuItem& item);
    /** The controller the CC lane shows. */
    void selectUsedCc (const PopupMenuItem& item);
    /** The item's shortcut, carried out as the key press it names. */
    void playMenuShortcut (const PopupMenuItem& item);
    void handleMidiExportMenuItem (const PopupMenuItem& item);
    /** A global setting (saved in the settings file) or one of this song's. */
    void handleSettingsMenuItem (const PopupMenuItem& item);

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    /** The editor's key commands (EditorKeys.cpp): the keys the grid does not use and the
        Pattern menu's shortcuts arrive here. True for every key of its table, also when the
        command cannot act; while the prompt shows, true for every key, and nothing runs. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // Mouse (EditorMouse.cpp) ------------------------------------------------------------------
    /** The logo corner switches the arpeggiator off and on; a slot label marks the slot that
        the next played note goes into; a press on the drag button starts a new drag gesture. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** A release on the slot label that was pressed latches or unlatches its note; every
        release, also one outside the editor, clears the pressed slot. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** The first drag of a gesture on the enabled drag button writes the MIDI export and drags
        the file out of the window. */
    void mouseDrag (const juce::MouseEvent& e) override;

    /** Starts the system's drag of the files out of the window, from the component. Tests put a
        recorder in its place, since a display without a window manager takes no drop. */
    std::function<bool (const juce::StringArray& files, juce::Component& source)> dragFilesOut =
        [] (const juce::StringArray& files, juce::Component& source)
        {
            return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source, [] {});
        };

    // Dialogs and the update check (EditorDialogs.cpp) ----------------------------------------
    /** The About box: version and build date, copyright, processor, system, two pictures and
        the buttons OK, Manual and Check For Update. */
    void showAbout();
    /** The About box's answer: Manual opens the manual page, Check For Update asks the service
        and keeps the box open until its answer replaces it. True closes the box. */
    bool handleAboutResult (int result);
    /** Asks for the window's width and height, at most five digits each. */
    void showWindowSizePrompt();
    /** OK resizes the editor to the typed size, brought within the design and the main
        display's user area; an empty field gives the minimum. */
    bool applyWindowSize (int result);
    /** Asks the service, off the message thread, whether a newer version exists; its answer
        shows in the prompt when it arrives (see UpdateCheck::promptFor). A check running
        already is dropped for the new one. */
    bool checkForUpdates (bool manual);
    /** From the start of a check until its reply has arrived or was dropped. */
    bool isUpdateCheckRunning() const noexcept    { return updateCheck != nullptr; }
    /** The update prompt's answer: OK of a reply that offered an update opens the download
        page. Always true. */
    bool openDownloadPage (int result, bool offeredDownload);

    /** Opens the address in the user's browser. Tests put a recorder in its place. */
    std::function<bool (const juce::URL& address)> openInBrowser = openInDefaultBrowser;

    // Members (destroyed last to first) --------------------------------------------------------
    juce::OpenGLContext openGLContext;
    LookAndFeel1* lookAndFeel;
    AppSettings* settings;
    SliderExtended stepsSlider;
    juce::ToggleButton holdModeToggle;
    juce::ToggleButton moveNotesLeftToggle;
    LabelExtended patternCaption;
    LabelExtended notesPressedLabel;
    std::array<LabelExtended, 8> slotNumberLabels;
    std::array<LabelExtended, 8> slotValueLabels;
    std::unique_ptr<juce::DrawableButton> dragButton;
    std::unique_ptr<juce::DrawableButton> exportMenuButton;
    LabelExtended bpmCaption;
    LabelExtended bpmLabel;
    std::unique_ptr<juce::DrawableButton> speedMenuButton;
    LabelExtended holdOptionsCaption;
    LabelExtended moveNotesLeftCaption;
    LabelExtended notePriorityCaption;
    LabelExtended notFoundCaption;
    LabelExtended stepsCaption;
    LabelExtended ccCaption;
    LabelExtended shuffleCaption;
    LabelExtended gateReduceCaption;
    ListBoxExtended notePriorityList;
    std::unique_ptr<ListBoxSource> notePrioritySource;
    ListBoxExtended notFoundList;
    std::unique_ptr<ListBoxSource> notFoundSource;
    SliderExtended ccSlider;
    std::unique_ptr<juce::DrawableButton> usedCcsButton;
    SliderExtended shuffleSlider;
    SliderExtended gateReduceSlider;
    ComboBoxExtended patternBox;
    std::unique_ptr<juce::DrawableButton> patternMenuButton;
    std::unique_ptr<juce::DrawableButton> previousPatternButton;
    std::unique_ptr<juce::DrawableButton> nextPatternButton;
    std::unique_ptr<juce::DrawableButton> chainButton;
    std::unique_ptr<juce::DrawableButton> holdButton;
    std::unique_ptr<juce::DrawableButton> settingsButton;
    ArpTabbedComponent tabs;
    PatternComponent patternComponent;
    AssignComponent assignComponent;
    PromptComponent prompt;
    LabelExtended debugInfoLabel;
    juce::ToggleButton debugRunToggle;
    /** From a resize until no mouse button is down over the editor. */
    bool isResizing = false;
    /** Whether the editor showed at the previous refresh tick. */
    bool wasShowing = false;

private:
    /** Whether the prompt showed at the previous refresh tick: the grid takes the keyboard back
        when it closes. */
    bool wasPrompting = false;
    /** Set by the first drag event of a gesture on the drag button, cleared by the next press.
        On X11 the system drag returns at once while drag events keep coming: without it every
        one of them would write the export anew and start another drag. */
    bool dragDoneThisGesture = false;
    /** While the About box shows: an answer to its Check For Update may replace it. */
    bool aboutShowing = false;
    /** The update check in flight; destroying it drops a reply that has not arrived. */
    std::unique_ptr<UpdateCheck> updateCheck;
    /** Opens the menu at its button; its answer reaches the handler only while this editor lives. */
    void showMenu (juce::Button& button, PopupMenuExtended menu, void (ZelkAudioProcessorEditor::*handler) (const PopupMenuItem&));
    void toggleChainAfterPrevious();
    /** The action of one Settings menu key on the freshly loaded settings. */
    void applySettingsKey (const juce::String& key);

    void setUpCaptions();
    void setUpSliders();
    void setUpLists();
    void setUpPatternBox();
    void setUpOwnedButtons();
    void setUpSlots();
    void setInitialSize();
    void keepFocusOnTheGrid();
    void layOutChildren (float sx, float sy);
    /** Stores the window size into the song (under the song's locks) and the look-and-feel. */
    void storeWindowSize (int width, int height);

    // Mouse and dialog steps (EditorMouse.cpp, EditorDialogs.cpp)
    /** Whether a point in editor coordinates lies in the logo corner at the editor's size. */
    bool isInLogoCorner (juce::Point<float> position) const;
    void latchPressedSlot (const juce::Component* releasedOn);
    void showUpdateReply (const UpdateCheck::Reply& reply, bool manual);

    // Refresh steps (EditorRefresh.cpp)
    void endLiveResize();
    void keepFocusOnVisiblePage (bool showing, bool justShown);
    /** refreshFromModel once the editor is known to show. */
    void refreshShown();
    void reloadChangedSettings();
    void showDebugInfo();
    void applyDueDisplayEvents();
    void repaintFlaggedGridParts();
    void rebuildSlotLabels();
    void setControlsFromModel();
    void showCurrentPatternName();
    /** updatePatternComboBox without raising controlsChanged. */
    void fillPatternBox();
    bool prompting() const;

    // Key commands (EditorKeys.cpp)
    juce::String getCurrentPatternId();
    void askAboutCurrentPattern (const juce::String& question, bool (ZelkAudioProcessorEditor::*callback) (int, const juce::String&));
    /** Refills the pattern box and raises every change flag. */
    void showPatternListChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkAudioProcessorEditor)
};
