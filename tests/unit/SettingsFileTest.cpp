/*
 * Tests how AppSettings reads, parses, saves and guards the settings file kept by the fixture's
 * home object. Each test either writes values through the framework's XML properties file or puts
 * raw bytes in its place, then constructs AppSettings, which loads the file as it is built, and
 * checks the fields or the stored values. The cases cover the defaults, how text becomes switches
 * and numbers, change detection through load, what save keeps, which service addresses are
 * accepted, and damaged or hostile files.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace
{
    // Gives every test its own home, so the settings file starts out absent and no test sees
    // another's file.
    class SettingsFileTest : public testing::Test
    {
    protected:
        /** The settings file, read or written through the framework as the model does. */
        juce::PropertiesFile openSettingsFile() const
        {
            // The same options each time, so values written here and values read back go through
            // one XML form.
            juce::PropertiesFile::Options options;
            options.applicationName = "Zelk";
            options.storageFormat = juce::PropertiesFile::storeAsXML;
            return { home.getSettingsFile(), options };
        }

        void writeSettingsFile (const juce::StringPairArray& values)
        {
            auto file = openSettingsFile();

            for (const auto& key : values.getAllKeys())
                file.setValue (key, values[key]);

            // A fatal failure here only returns from this helper; the calling test carries on.
            ASSERT_TRUE (file.save());
        }

        /** Puts these bytes in place of the settings file, as a damaged disk or another program
            might; false if they could not be written. */
        bool writeRawSettingsFile (const void* bytes, size_t size) const
        {
            // In a fresh home the file's folder may be missing, so it is made before the bytes are
            // written.
            home.getSettingsFile().getParentDirectory().createDirectory();
            return home.getSettingsFile().replaceWithData (bytes, size);
        }

        juce::String storedValue (const juce::String& key) const
        {
            // The sentinel tells an absent key apart from one stored as an empty string.
            return openSettingsFile().getValue (key, "<missing>");
        }

        ScopedTemporaryHome home;
    };
}

TEST_F (SettingsFileTest, withoutAFileTheDefaultsApply)
{
    AppSettings settings;

    EXPECT_TRUE (settings.checkForUpdates);
    EXPECT_TRUE (settings.gridNumbersFromZero);
    EXPECT_FALSE (settings.gridWrapping);
    EXPECT_FALSE (settings.gridWrappingChained);
    EXPECT_EQ (settings.middleC, 3);
    EXPECT_EQ (settings.defaultVelocity, 100);
    EXPECT_TRUE (settings.sendCCsWhileEditing);
    EXPECT_TRUE (settings.useNumpad);
    EXPECT_TRUE (settings.focusGridOnMouseOver);
    EXPECT_EQ (settings.midiExportSteps, 16);
    EXPECT_EQ (settings.windowWidth, -1);
    EXPECT_EQ (settings.windowHeight, -1);
    EXPECT_EQ (settings.themeName, "Dark");
    EXPECT_FALSE (settings.debugShowInfo);
    EXPECT_EQ (settings.sustainPedal, 0);
    EXPECT_TRUE (settings.openGL);
    EXPECT_EQ (settings.settingsFileTime, 0);
    // With no file, load reports nothing new and creates no file.
    EXPECT_FALSE (settings.load (true));
    EXPECT_FALSE (home.getSettingsFile().exists());
}

TEST_F (SettingsFileTest, switchesAreOnOnlyForOneAndNumbersReadTheirLeadingDigits)
{
    juce::StringPairArray values;
    values.set ("checkForUpdates", "0");
    values.set ("gridNumbersFromZero", "true");
    values.set ("gridWrapping", "1");
    values.set ("useNumpad", "yes");
    // Each number is read from its leading digits: "4 (C4)" gives 4, "  96" gives 96 past its
    // spaces, "x32" gives 0, "1095px" gives 1095, and "-20" stays negative.
    values.set ("middleC", "4 (C4)");
    values.set ("defaultVelocity", "  96");
    values.set ("midiExportSteps", "x32");
    values.set ("windowWidth", "1095px");
    values.set ("windowHeight", "-20");
    values.set ("themeName", "Light");
    values.set ("debugShowInfo", "2");
    // A value too large for an int is clamped to its largest value.
    values.set ("sustainPedal", "99999999999999999999");
    values.set ("openGL", "0");
    writeSettingsFile (values);

    AppSettings settings;

    EXPECT_FALSE (settings.checkForUpdates);
    // "true" and "yes" both read as off, while "1" and "2" read as on.
    EXPECT_FALSE (settings.gridNumbersFromZero);
    EXPECT_TRUE (settings.gridWrapping);
    EXPECT_FALSE (settings.useNumpad);
    EXPECT_EQ (settings.middleC, 4);
    // With middleC at 4, note 60 is named C4.
    EXPECT_EQ (settings.getMidiNoteName (60, {}), "C4");
    EXPECT_EQ (settings.defaultVelocity, 96);
    EXPECT_EQ (settings.midiExportSteps, 0);
    EXPECT_EQ (settings.windowWidth, 1095);
    EXPECT_EQ (settings.windowHeight, -20);
    EXPECT_EQ (settings.themeName, "Light");
    EXPECT_TRUE (settings.debugShowInfo);
    EXPECT_EQ (settings.sustainPedal, std::numeric_limits<int>::max());
    EXPECT_FALSE (settings.openGL);
    // Loading a file records its time, which stays 0 without one.
    EXPECT_NE (settings.settingsFileTime, 0);
}

TEST_F (SettingsFileTest, aSaveIsSeenOnceByEveryInstanceOfTheProcess)
{
    AppSettings a, b;

    // Neither instance has seen a change yet.
    EXPECT_FALSE (a.load (true));
    EXPECT_FALSE (b.load (true));

    a.middleC = 4;
    a.save();

    // After the save, each instance's load reports the change once, and b picks up a's value; the
    // next load from either reports nothing.
    EXPECT_TRUE (a.load (true));
    EXPECT_TRUE (b.load (true));
    EXPECT_EQ (b.middleC, 4);
    EXPECT_FALSE (a.load (true));
    EXPECT_FALSE (b.load (true));
}

TEST_F (SettingsFileTest, saveWritesEveryKeyAndKeepsTheWindowSizeUnlessOneIsSet)
{
    juce::StringPairArray values;
    values.set ("windowWidth", "900");
    values.set ("windowHeight", "650");
    writeSettingsFile (values);

    AppSettings settings;
    // A size with a negative side leaves the stored 900 by 650 in place.
    settings.setWindowSize (-1, 300);
    settings.useNumpad = false;
    settings.sustainPedal = 2;
    settings.save();

    EXPECT_EQ (storedValue ("windowWidth"), "900");
    EXPECT_EQ (storedValue ("windowHeight"), "650");
    EXPECT_EQ (storedValue ("useNumpad"), "0");
    EXPECT_EQ (storedValue ("sustainPedal"), "2");
    EXPECT_EQ (storedValue ("checkForUpdates"), "1");
    EXPECT_EQ (storedValue ("themeName"), "Dark");
    EXPECT_EQ (storedValue ("debugShowInfo"), "0");
    // Save writes every key except an address left at its default.
    EXPECT_EQ (storedValue ("serviceBaseUrl"), "<missing>") << "the default address is not stored";

    settings.setWindowSize (1095, 795);
    settings.save();

    EXPECT_EQ (storedValue ("windowWidth"), "1095");
    EXPECT_EQ (storedValue ("windowHeight"), "795");
}

TEST_F (SettingsFileTest, theServiceAddressIsAnHttpAddressOrTheDefault)
{
    const juce::String fallback (AppSettings::defaultServiceBaseUrl);

    EXPECT_EQ (AppSettings().serviceBaseUrl, fallback) << "without the key";

    // Surrounding spaces and trailing slashes are removed and the scheme's case is kept; any other
    // scheme, an empty host, no scheme, shell syntax, a space or a query falls back to the
    // default.
    const std::pair<const char*, juce::String> cases[] = {
        { "http://127.0.0.1:8080/", "http://127.0.0.1:8080" },
        { " HTTPS://updates.example.org/zelk// ", "HTTPS://updates.example.org/zelk" },
        { "http://[::1]:8080", "http://[::1]:8080" },
        { "", fallback },
        { "ftp://updates.example.org", fallback },
        { "file:///etc", fallback },
        { "https://", fallback },
        { "updates.example.org", fallback },
        // The browser is started through a shell, which would run this.
        { "https://updates.example.org/$(touch x)", fallback },
        { "https://updates.example.org/a b", fallback },
        { "https://updates.example.org/?page=", fallback },
    };

    for (const auto& [stored, expected] : cases)
    {
        juce::StringPairArray values;
        values.set ("serviceBaseUrl", stored);
        writeSettingsFile (values);

        // A fresh AppSettings per case, so each reads only the file written for it.
        EXPECT_EQ (AppSettings().serviceBaseUrl, expected) << stored;
    }
}

TEST_F (SettingsFileTest, everyAddressOfTheServiceStartsWithTheStoredOne)
{
    juce::StringPairArray values;
    values.set ("serviceBaseUrl", "http://127.0.0.1:8080/");
    writeSettingsFile (values);

    AppSettings settings;

    // Each page address is its path appended to the stored base, with the base's trailing slash
    // gone.
    EXPECT_EQ (settings.getUpdateCheckUrl().toString (true),
               "http://127.0.0.1:8080/license/checkforupdate/6F1C2A4E-3B7D-4E58-9A0C-D2E47B91F365?currentVersion=1.0.0");
    EXPECT_EQ (settings.getDownloadPageUrl().toString (true), "http://127.0.0.1:8080/zelk/#download");
    EXPECT_EQ (settings.getManualPageUrl().toString (true), "http://127.0.0.1:8080/manuals/zelk");

    settings.save();
    // The address saved is the cleaned one, not the text first stored.
    EXPECT_EQ (storedValue ("serviceBaseUrl"), "http://127.0.0.1:8080") << "a chosen address is kept";
}

TEST_F (SettingsFileTest, aBrokenFileGivesTheDefaults)
{
    const char bytes[] = "middleC=4\n\x01\x02 {{ not a settings file";
    // The size leaves out the array's terminating zero, so only the text itself is written.
    ASSERT_TRUE (writeRawSettingsFile (bytes, sizeof (bytes) - 1));

    AppSettings settings;

    // Although the text begins with a setting, a file that is not a properties document yields no
    // values at all.
    EXPECT_EQ (settings.middleC, 3);
    EXPECT_EQ (settings.themeName, "Dark");
}

TEST_F (SettingsFileTest, aFileTheFrameworksReaderWouldNeverFinishStillLoadsItsValues)
{
    // A processing instruction followed by text inside the document, and a byte that is not
    // UTF-8: the framework's reader alone never returns from the first and misreads the second.
    const char bytes[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                         "  <VALUE name=\"middleC\" val=\"4\"/>\n<?x?>b\n"
                         "  <VALUE name=\"themeName\" val=\"Caf\xe9\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (writeRawSettingsFile (bytes, sizeof (bytes) - 1));

    AppSettings settings;

    EXPECT_EQ (settings.middleC, 4);
    // The stray byte is read as one Latin-1 character and compared with that character written as
    // UTF-8.
    EXPECT_EQ (settings.themeName, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}

TEST_F (SettingsFileTest, aSaveAfterTheFileWasDamagedStillFinishesAndKeepsItsValues)
{
    // The file is read again by a save that finds it closed, as every load leaves it; a file
    // damaged since then must not stop the framework's reader there either.
    AppSettings settings;
    // The damaged file is written after the constructor's load, so only save reads it.
    const char bytes[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                         "  <VALUE name=\"windowWidth\" val=\"900\"/>\n<?x?>b\n</PROPERTIES>\n";
    ASSERT_TRUE (writeRawSettingsFile (bytes, sizeof (bytes) - 1));

    settings.middleC = 4;
    settings.save();

    // Save merges the new value with what the file already held, keeping the damaged file's width.
    EXPECT_EQ (storedValue ("middleC"), "4");
    EXPECT_EQ (storedValue ("windowWidth"), "900");
}

TEST_F (SettingsFileTest, aFileTheFrameworksReaderCannotBeTrustedWithGivesTheDefaults)
{
    // An entity that names itself, or a nesting that runs the reader's recursion past the end
    // of the stack: either would end the host, so such a file is emptied before it is read.
    const juce::String texts[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY e \"x&e;\">]>\n"
        "<PROPERTIES><VALUE name=\"middleC\" val=\"4\"/><VALUE name=\"themeName\" val=\"&e;\"/></PROPERTIES>\n",
        "<PROPERTIES><VALUE name=\"middleC\" val=\"4\"/>" + juce::String::repeatedString ("<a>", 200000) + "</PROPERTIES>",
    };

    for (const auto& text : texts)
    {
        ASSERT_TRUE (writeRawSettingsFile (text.toRawUTF8(), text.getNumBytesAsUTF8()));

        AppSettings settings;

        // Even a value placed before the trouble is dropped, since the whole file is treated as
        // empty.
        EXPECT_EQ (settings.middleC, 3);
        EXPECT_EQ (settings.themeName, "Dark");
    }
}
