#include "EditorRig.h"
#include "unit/LoopbackServer.h"
#include "unit/StubBrowser.h"
#include <unistd.h>

// The About box, the window-size dialog and the update check of a real editor, answered with the
// mouse and the keyboard through the window's peer; the service is a server on the loopback
// interface, and the pages go to a recorder in place of the browser.

namespace
{
    const juce::String updateReply ("<?xml version=\"1.0\"?>\n<Reply Success=\"1\" Version=\"1.2.0\">"
                                    "<Message>Faster exports.\r\nNew themes.</Message></Reply>");
    const juce::String latestReply ("<Reply Success=\"0\" Version=\"1.0.0\"><Message>You run the latest version.</Message></Reply>");

    /** What a prompt shows: its title and message lines top to bottom, then its buttons from
        left to right. */
    struct PromptView
    {
        explicit PromptView (const PromptComponent& prompt)
        {
            if (! prompt.isVisible())
                return;

            std::vector<juce::Component*> rows, buttons;

            for (auto* child : prompt.getChildren())
            {
                if (dynamic_cast<juce::Label*> (child) != nullptr || dynamic_cast<juce::TextEditor*> (child) != nullptr)
                    rows.push_back (child);
                else if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() != "{H}")
                    buttons.push_back (child);
            }

            const auto byY = [] (auto* a, auto* b) { return a->getY() < b->getY(); };
            const auto byX = [] (auto* a, auto* b) { return a->getX() < b->getX(); };
            std::sort (rows.begin(), rows.end(), byY);
            std::sort (buttons.begin(), buttons.end(), byX);

            for (auto* row : rows)
            {
                if (auto* label = dynamic_cast<juce::Label*> (row))
                    lines.add (label->getText());
                else
                    lines.add (static_cast<juce::TextEditor*> (row)->getText());
            }

            title = lines[0];
            lines.remove (0);

            for (auto* button : buttons)
                captions.add (static_cast<juce::Button*> (button)->getButtonText());
        }

        /** "Title | line | line [BUTTON, BUTTON]", or "nothing" for a hidden prompt. */
        std::string describe() const
        {
            if (title.isEmpty())
                return "nothing";

            juce::StringArray parts (title);
            parts.addArray (lines);
            return (parts.joinIntoString (" | ") + " [" + captions.joinIntoString (", ") + "]").toStdString();
        }

        juce::String title;
        juce::StringArray lines, captions;
    };

    /** An editor in a window of the display, whose pages go to a list instead of a browser. */
    struct DialogRig
    {
        explicit DialogRig (std::function<void (AppSettings&)> prepareSettings = {}, bool afterAnUnseenEditor = false)
            : rig (false, std::move (prepareSettings)),
              editor (open (rig, afterAnUnseenEditor)),
              desktop (editor),
              mouse (desktop, editor),
              systemBrowser (editor.openInBrowser)
        {
            editor.openInBrowser = [this] (const juce::URL& page)
            {
                pages.add (page.toString (true));
                return true;
            };
        }

        /** The editor at the design size; when asked, after one built and destroyed unseen, as
            hosts build one to learn whether the plug-in has an editor. */
        static ZelkAudioProcessorEditor& open (EditorRig& rigToOpen, bool afterAnUnseenEditor)
        {
            if (afterAnUnseenEditor)
            {
                rigToOpen.open();
                rigToOpen.editor.reset();
            }

            return rigToOpen.open (730, 530);
        }

        /** Clicks the prompt's button with the caption. */
        void clickButton (const juce::String& caption)
        {
            for (auto* child : editor.prompt.getChildren())
            {
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == caption)
                {
                    mouse.click (mouse.centreOf (*button));
                    return;
                }
            }

            ADD_FAILURE() << "no button " << caption;
        }

        bool type (const juce::KeyPress& key)
        {
            return typeKey (desktop, key);
        }

        void typeText (const juce::String& text)
        {
            for (const auto c : text)
                type (juce::KeyPress ((int) c, {}, c));
        }

        /** Lets the inputs tell the prompt of their new texts, as they do after each key. */
        void settle()
        {
            ASSERT_TRUE (pumpPostedMessages());
        }

        /** The window-size dialog as a user finds it: settled, its first input focused. A turn
            of the message loop may take the focus from a window on a shared display, so the
            input takes it back. */
        void openWindowSizePrompt()
        {
            editor.showWindowSizePrompt();
            settle();

            for (auto* child : editor.prompt.getChildren())
                if (child->getName() == "Width")
                    child->grabKeyboardFocus();
        }

        /** Lets the reply of the running check arrive, and first the start-up check begin when
            the settings ask for one; false when it never does. */
        bool awaitUpdateCheck()
        {
            const auto& settings = rig.settings();

            // Far beyond the check's own deadline.
            return pumpUntil ([this, &settings]
            {
                return (settings.updateChecked || ! settings.checkForUpdates) && ! editor.isUpdateCheckRunning();
            }, 20000);
        }

        std::string shown() const
        {
            return PromptView (editor.prompt).describe();
        }

        EditorRig rig;
        ZelkAudioProcessorEditor& editor;
        OnDesktop desktop;
        EditorMouse mouse;
        /** What the editor opens pages with when no test stands in for the browser. */
        std::function<bool (const juce::URL&)> systemBrowser;
        juce::StringArray pages;
    };

    /** This process's children, running or ended but not waited for, as "pid state". */
    juce::StringArray childProcesses()
    {
        juce::StringArray children;
        const auto self = juce::String ((int) getpid());

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            // "pid (name) state parent ...": the name may hold spaces and brackets.
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

            if (fields.size() > 1 && fields[1] == self)
                children.add (entry.getFile().getFileName() + " " + fields[0]);
        }

        children.sort (false);
        return children;
    }

    /** The settings of a processor that checks for updates at start-up with this server. */
    std::function<void (AppSettings&)> checkingWith (const juce::String& serviceAddress)
    {
        return [serviceAddress] (AppSettings& file)
        {
            file.checkForUpdates = true;
            file.serviceBaseUrl = serviceAddress;
        };
    }

    /** Lets the message loop run until a refresh tick has found the editor showing: the tick
        that starts the update check at start-up when it is due. */
    bool awaitFirstShownTick (const ZelkAudioProcessorEditor& editor)
    {
        return pumpUntil ([&editor] { return editor.wasShowing; });
    }

    /** The address of a port on which nothing listens any more. */
    juce::String refusingAddress()
    {
        juce::StreamingSocket listener;
        listener.createListener (0, "127.0.0.1");
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
    }
}

//==============================================================================
TEST (EditorAbout, showsTheVersionTheSystemTwoPicturesAndItsButtons)
{
    DialogRig d;
    d.editor.showAbout();
    const PromptView about (d.editor.prompt);

    EXPECT_EQ (about.title, "About");
    EXPECT_EQ (about.captions, juce::StringArray ("OK", "Manual", "Check For Update"));

    const auto cpu = juce::SystemStats::getCpuModel().trim();
    ASSERT_EQ (about.lines.size(), cpu.isEmpty() ? 3 : 4);
    EXPECT_EQ (about.lines[0], "Zelk by Vunk. Version 1.0, Build Date "
                               + juce::Time::getCompilationDate().toString (true, true, false, true));
    EXPECT_TRUE (about.lines[1].contains (juce::String (juce::Time::getCurrentTime().getYear()) + " Vunk")) << about.lines[1];

    if (cpu.isNotEmpty())
    {
        EXPECT_EQ (about.lines[2], cpu);
    }

    EXPECT_EQ (about.lines[about.lines.size() - 1], juce::SystemStats::getOperatingSystemName());

    // The pictures lie in the corners below the panel: the maker's ring at the top of the left
    // one, the product's lowest note at the left of the right one.
    const auto image = d.editor.createComponentSnapshot (d.editor.getLocalBounds());
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 377), juce::Colour (0xFFF2B544), 40));
    EXPECT_TRUE (colourNear (image.getPixelAt (568, 442), juce::Colour (0xFF3FC1C9), 40));
}

TEST (EditorAbout, manualOpensTheManualPageOfTheServiceAndCloses)
{
    DialogRig d ([] (AppSettings& file) { file.serviceBaseUrl = "https://service.test/base"; });
    d.editor.showAbout();

    d.clickButton ("Manual");

    EXPECT_EQ (d.pages, juce::StringArray ("https://service.test/base/manuals/zelk"));
    EXPECT_FALSE (d.editor.prompt.isVisible());

    d.editor.showAbout();
    d.clickButton ("OK");
    EXPECT_EQ (d.pages.size(), 1);
    EXPECT_FALSE (d.editor.prompt.isVisible());
}

//==============================================================================
TEST (EditorWindowSize, theTypedSizeWithinTheDesignAndTheScreen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto screen = display->userArea;
    // A window taller than the design's proportion is cut down to it.
    const auto inProportion = [] (int width, int height)
    {
        return juce::Point<int> (width, juce::jmin (height, (int) ((float) width / 730.0f * 530.0f)));
    };

    struct Case
    {
        const char* name;
        juce::String width, height;
        juce::String shownWidth, shownHeight;
        juce::Point<int> expected;
    };

    const Case cases[] = {
        { "a size inside the limits", "1000", "600", "1000", "600", { 1000, 600 } },
        { "below the minimum", "500", "300", "500", "300", { 730, 530 } },
        { "above the screen", "99999", "99999", "99999", "99999", inProportion (screen.getWidth(), screen.getHeight()) },
        { "taller than the design", "800", "1000", "800", "1000", { 800, 580 } },
        { "digits only, five at most", "1x2y0z0", "1080000", "1200", "10800", inProportion (1200, screen.getHeight()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DialogRig d;
        d.openWindowSizePrompt();
        ASSERT_EQ (d.shown(), "Window Size | Width | 730 | Height | 530 [OK, CANCEL]");

        // Each input's text is selected: typing replaces it.
        d.typeText (c.width);
        d.type (juce::KeyPress (juce::KeyPress::tabKey));
        d.typeText (c.height);
        ASSERT_EQ (d.shown(), "Window Size | Width | " + c.shownWidth.toStdString() + " | Height | "
                                  + c.shownHeight.toStdString() + " [OK, CANCEL]");
        d.settle();

        d.clickButton ("OK");

        EXPECT_FALSE (d.editor.prompt.isVisible());
        EXPECT_EQ (juce::Point<int> (d.editor.getWidth(), d.editor.getHeight()), c.expected);
        EXPECT_EQ (d.editor.getPosition(), juce::Point<int>());
    }
}

TEST (EditorWindowSize, emptyFieldsGiveTheMinimumAndCancelKeepsTheSize)
{
    DialogRig d;
    d.editor.setSize (1000, 600);

    d.editor.showWindowSizePrompt();
    d.clickButton ("CANCEL");
    EXPECT_EQ (d.editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));

    d.openWindowSizePrompt();
    d.type (juce::KeyPress (juce::KeyPress::backspaceKey));
    d.type (juce::KeyPress (juce::KeyPress::tabKey));
    d.type (juce::KeyPress (juce::KeyPress::backspaceKey));
    ASSERT_EQ (d.shown(), "Window Size | Width |  | Height |  [OK, CANCEL]");
    d.settle();

    // The prompt keeps OK disabled while a field is empty; the dialog's answer to OK still
    // reads an empty field as the minimum.
    d.clickButton ("OK");
    EXPECT_TRUE (d.editor.prompt.isVisible());
    EXPECT_TRUE (d.editor.applyWindowSize (0));
    EXPECT_EQ (d.editor.getBounds(), juce::Rectangle<int> (0, 0, 730, 530));
}

//==============================================================================
TEST (EditorUpdateCheck, runsWhenTheFirstEditorShowsOncePerProcessorEvenWhenTheEditorIsReopened)
{
    LoopbackServer server (answer (200, updateReply));
    ASSERT_TRUE (server.isListening());
    // The editor built unseen claims nothing: the check is left to the one that shows.
    DialogRig d (checkingWith (server.getBaseAddress()), true);

    ASSERT_TRUE (d.awaitUpdateCheck());
    EXPECT_EQ (server.getRequestLines(),
               juce::StringArray ("GET /license/checkforupdate/" + d.rig.settings().productId + "?currentVersion=1.0.0 HTTP/1.1"));
    EXPECT_EQ (d.shown(), "Check For Updates | There is a new update available, v1.2.0 | Faster exports. | New themes. [DOWNLOAD, CANCEL]");

    for (int reopened = 1; reopened <= 2; ++reopened)
    {
        SCOPED_TRACE (reopened);
        d.rig.editor.reset();
        auto& editor = d.rig.open();
        const OnDesktop shown (editor);
        ASSERT_TRUE (awaitFirstShownTick (editor));
        EXPECT_FALSE (editor.isUpdateCheckRunning());
        EXPECT_FALSE (editor.prompt.isVisible());
    }

    // Another processor checks once for itself.
    ZelkAudioProcessor second;
    std::unique_ptr<ZelkAudioProcessorEditor> secondEditor (static_cast<ZelkAudioProcessorEditor*> (second.createEditor()));
    const OnDesktop shown (*secondEditor);
    ASSERT_TRUE (pumpUntil ([&] { return second.getAppSettings().updateChecked && ! secondEditor->isUpdateCheckRunning(); }, 20000));
    EXPECT_EQ (server.getRequestLines().size(), 2);
}

TEST (EditorUpdateCheck, whatTheAnswerShowsAndWhichPageItsFirstButtonOpens)
{
    struct Case
    {
        const char* name;
        bool manual;
        std::function<juce::String (std::unique_ptr<LoopbackServer>&)> service;
        std::string shown;
        juce::StringArray pagesAfterFirstButton;
    };

    const auto serving = [] (int status, const juce::String& body)
    {
        return [status, body] (std::unique_ptr<LoopbackServer>& server)
        {
            server = std::make_unique<LoopbackServer> (answer (status, body));
            return server->getBaseAddress();
        };
    };

    const auto refused = [] (std::unique_ptr<LoopbackServer>&) { return refusingAddress(); };
    const std::string update = "Check For Updates | There is a new update available, v1.2.0 | Faster exports. | New themes. [DOWNLOAD, CANCEL]";
    const std::string about = "About";

    const Case cases[] = {
        { "an update at start-up", false, serving (200, updateReply), update, { "/zelk/#download" } },
        { "no update at start-up", false, serving (200, latestReply), "nothing", {} },
        { "an error page at start-up", false, serving (404, "<html><body>Not Found</body></html>"), "nothing", {} },
        { "no service at start-up", false, refused, "nothing", {} },
        { "an update on demand", true, serving (200, updateReply), update, { "/zelk/#download" } },
        { "no update on demand", true, serving (200, latestReply), "Check For Updates | You run the latest version. [OK]", {} },
        { "not XML on demand", true, serving (200, "Service unavailable"), about, {} },
        { "no service on demand", true, refused, about, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<LoopbackServer> server;
        const auto address = c.service (server);
        const auto onDemandOnly = [address] (AppSettings& file) { file.serviceBaseUrl = address; };
        DialogRig d (c.manual ? std::function<void (AppSettings&)> (onDemandOnly) : checkingWith (address));

        if (c.manual)
        {
            d.editor.showAbout();
            d.clickButton ("Check For Update");
            EXPECT_EQ (PromptView (d.editor.prompt).title, "About") << "the About box closed before the answer";
        }

        ASSERT_TRUE (d.awaitUpdateCheck());
        const auto shown = d.shown();

        if (c.shown == about)
        {
            EXPECT_EQ (PromptView (d.editor.prompt).title, "About");
        }
        else
        {
            EXPECT_EQ (shown, c.shown);
        }

        if (shown == "nothing")
            continue;

        d.clickButton (PromptView (d.editor.prompt).captions[0]);

        juce::StringArray expectedPages;

        for (const auto& path : c.pagesAfterFirstButton)
            expectedPages.add (address + path);

        EXPECT_EQ (d.pages, expectedPages);
        EXPECT_FALSE (d.editor.prompt.isVisible());
    }
}

TEST (EditorUpdateCheck, theAnswerAtStartUpNeverReplacesAnOpenDialog)
{
    // The service answers once the user has opened a dialog.
    juce::WaitableEvent dialogOpen;
    LoopbackServer server ([&dialogOpen] (juce::StreamingSocket& client, const juce::String& head, const juce::WaitableEvent& stopping)
    {
        dialogOpen.wait (waitDeadlineMs);
        answer (200, updateReply) (client, head, stopping);
    });

    DialogRig d (checkingWith (server.getBaseAddress()));
    ASSERT_TRUE (pumpUntil ([&server] { return server.getRequestLines().size() == 1; }));
    d.editor.showWindowSizePrompt();
    dialogOpen.signal();
    ASSERT_TRUE (d.awaitUpdateCheck());

    EXPECT_EQ (PromptView (d.editor.prompt).title, "Window Size");
}

TEST (EditorUpdateCheck, anAnswerAfterTheEditorClosedTouchesNothing)
{
    // The server answers once the editor has closed, however late the test gets to close it.
    std::atomic<bool> answered { false };
    juce::WaitableEvent editorClosed;
    LoopbackServer server ([&answered, &editorClosed] (juce::StreamingSocket& client, const juce::String& head,
                                                      const juce::WaitableEvent& stopping)
    {
        editorClosed.wait (waitDeadlineMs);
        answer (200, updateReply) (client, head, stopping);
        answered = true;
    });

    DialogRig d (checkingWith (server.getBaseAddress()));
    ASSERT_TRUE (pumpUntil ([&server] { return server.getRequestLines().size() == 1; }));
    d.rig.editor.reset();
    editorClosed.signal();

    ASSERT_TRUE (pumpUntil ([&answered] { return answered.load(); }));
    ASSERT_TRUE (pumpPostedMessages());

    // The processor still counts its start-up check as done.
    auto& editor = d.rig.open();
    const OnDesktop shown (editor);
    ASSERT_TRUE (awaitFirstShownTick (editor));
    EXPECT_FALSE (editor.isUpdateCheckRunning());
    EXPECT_FALSE (editor.prompt.isVisible());
    EXPECT_EQ (server.getRequestLines().size(), 1);
}

//==============================================================================
namespace
{
    PopupMenuItem settingsItem (const juce::String& key)
    {
        PopupMenuItem item;
        item.settingKey = key;
        return item;
    }

    PopupMenuItem shortcutItem (const juce::String& shortcut)
    {
        PopupMenuItem item;
        item.shortcutKeyDescription = shortcut;
        return item;
    }

    /** The song as the host would store it. */
    juce::String songDocument (AppSettings& settings)
    {
        const AppSettings::SongEdit lock (settings);
        return settings.song.createXml()->toString();
    }
}

TEST (EditorDialogs, everyDialogKeepsTheKeyboardWhenTheWindowGetsTheFocusBack)
{
    // A menu chosen with the mouse takes the window system's focus away from the editor's window
    // while its item runs; when the window gets the focus back, the framework hands it to the
    // component that held it before: the grid or the assign table behind the dialog.
    struct Dialog
    {
        const char* title;
        std::function<void (DialogRig&)> open;
    };

    LoopbackServer server (answer (200, latestReply));
    const Dialog dialogs[] = {
        { "About", [] (DialogRig& d) { d.editor.handleSettingsMenuItem (settingsItem ("About")); } },
        { "Window Size", [] (DialogRig& d) { d.editor.handleSettingsMenuItem (settingsItem ("SetWinSize")); } },
        { "Open GL", [] (DialogRig& d) { d.editor.handleSettingsMenuItem (settingsItem ("OpenGL")); } },
        { "Rename Pattern", [] (DialogRig& d) { d.editor.playMenuShortcut (shortcutItem ("Ctrl + F2")); } },
        { "Really Clear Pattern?", [] (DialogRig& d) { d.editor.playMenuShortcut (shortcutItem ("Ctrl + F3")); } },
        { "Really Delete Pattern?", [] (DialogRig& d) { d.editor.playMenuShortcut (shortcutItem ("Ctrl + Del")); } },
        { "Check For Updates", [] (DialogRig& d)
          {
              d.editor.checkForUpdates (true);
              ASSERT_TRUE (d.awaitUpdateCheck());
          } },
    };

    for (const auto page : { 0, 1 })
    {
        for (const auto& dialog : dialogs)
        {
            SCOPED_TRACE (juce::String (dialog.title) + (page == 0 ? " over the grid" : " over the assign table"));
            DialogRig d ([&server] (AppSettings& file) { file.serviceBaseUrl = server.getBaseAddress(); });
            auto& settings = d.rig.settings();
            settings.addNewPattern (false);

            {
                // A note under the grid's cursor, which the digits would replace.
                const AppSettings::SongEdit lock (settings);
                settings.engine.getCurrentPattern()->getRow (0)->setValue (PatternRow::firstNoteColumn, 3, false);
            }

            d.editor.tabs.setCurrentTabIndex (page);
            d.editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
            auto& table = page == 0 ? static_cast<BaseTable&> (d.editor.patternComponent.table)
                                    : static_cast<BaseTable&> (d.editor.assignComponent.assignTable);
            ASSERT_TRUE (table.hasKeyboardFocus (false));
            const auto before = songDocument (settings);

            d.desktop.peer().handleFocusLoss();
            dialog.open (d);
            ASSERT_EQ (PromptView (d.editor.prompt).title, dialog.title);
            d.desktop.peer().handleFocusGain();

            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_TRUE (focused == &d.editor.prompt || d.editor.prompt.isParentOf (focused));

            for (const auto c : { '5', '7', '-' })
                d.type (juce::KeyPress (c, {}, c));

            d.editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
            EXPECT_EQ (songDocument (settings), before);
            EXPECT_FALSE (table.isCellEditorVisible());

            // Escape reaches the dialog, which closes; then the table has the keyboard again.
            EXPECT_TRUE (d.type (juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_FALSE (d.editor.prompt.isVisible());
            d.editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
            EXPECT_TRUE (table.hasKeyboardFocus (false));
        }
    }
}

TEST (EditorDialogs, aMenuOpenedBeforeADialogShowedPlaysNothingWhileItShows)
{
    DialogRig d;
    auto& settings = d.rig.settings();

    {
        const AppSettings::SongEdit lock (settings);
        settings.engine.getCurrentPattern()->getRow (0)->setValue (PatternRow::firstNoteColumn, 3, false);
    }

    const auto before = songDocument (settings);
    d.editor.showAbout();

    // The Grid Edit menu's "Delete", the Pattern menu's "Add new" and "Clear".
    d.editor.patternComponent.runGridMenuItem (shortcutItem ("Del"));
    d.editor.playMenuShortcut (shortcutItem ("Ctrl + Ins"));
    d.editor.playMenuShortcut (shortcutItem ("Ctrl + F3"));

    EXPECT_EQ (songDocument (settings), before);
    EXPECT_EQ (PromptView (d.editor.prompt).title, "About");
}

TEST (EditorBrowser, manualAndDownloadStartTheBrowserWithTheAddressAsItIsAndLeaveNoProcessBehind)
{
    struct Case
    {
        const char* name;
        bool download;
        juce::String base;
        const char* path;
    };

    const Case cases[] = {
        { "Manual", false, "https://service.test/base", "/manuals/zelk" },
        { "Manual with an address a shell would take apart", false, "https://service.test/a b/\"$(id)\"/`id`/$HOME/'x'", "/manuals/zelk" },
        { "DOWNLOAD", true, {}, "/zelk/#download" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StubBrowser browser;
        LoopbackServer server (answer (200, updateReply));
        const auto base = c.download ? server.getBaseAddress() : c.base;
        DialogRig d;
        d.editor.openInBrowser = d.systemBrowser;
        d.rig.settings().serviceBaseUrl = base;
        const auto before = childProcesses();

        d.editor.showAbout();

        if (c.download)
        {
            d.clickButton ("Check For Update");
            ASSERT_TRUE (d.awaitUpdateCheck());
            d.clickButton ("DOWNLOAD");
        }
        else
        {
            d.clickButton ("Manual");
        }

        // The starter has run, and no child of this process is left, running or ended.
        const auto settled = pumpUntil ([&] { return browser.arguments().size() > 0 && childProcesses() == before; });
        EXPECT_TRUE (settled) << "children " << childProcesses().joinIntoString (", ") << " besides "
                              << before.joinIntoString (", ");
        EXPECT_EQ (browser.arguments().joinIntoString ("\n"), base + c.path);
    }
}
