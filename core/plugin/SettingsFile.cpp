// The settings file: global preferences shared by every instance of the plug-in.

#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include "core/util/XmlInput.h"

std::atomic<juce::int64> AppSettings::processSettingsFileTime { 0 };

namespace
{
    juce::int64 modificationTimeOf (juce::PropertiesFile& file)
    {
        return file.getFile().existsAsFile() ? file.getFile().getLastModificationTime().toMilliseconds() : 0;
    }

    bool readSwitch (juce::PropertiesFile& file, const char* key, const char* fallback)
    {
        return file.getValue (key, fallback) == "1";
    }

    int readNumber (juce::PropertiesFile& file, const char* key, const char* fallback)
    {
        return leadingInt (file.getValue (key, fallback));
    }

    /** The service's base address: an http or https address with a host and no trailing slash,
        since every page is the base followed by a path. Anything else gives the default, so a
        damaged file never sends the update check or the browser elsewhere. Only the characters
        an address needs are taken: letters, digits and "-._~:/%@[]". */
    juce::String readServiceAddress (juce::PropertiesFile& file)
    {
        const auto text = file.getValue ("serviceBaseUrl").trim().trimCharactersAtEnd ("/");
        const auto scheme = text.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
        const auto host = text.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
        const auto safe = text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/%@[]");

        if ((scheme == "http" || scheme == "https") && host.isNotEmpty() && safe)
            return text;

        return AppSettings::defaultServiceBaseUrl;
    }

    juce::String switchText (bool on)
    {
        return on ? "1" : "0";
    }

    /** The framework's reader of the settings file takes its bytes as UTF-8 without checking
        them, keeps overlong forms that its own string functions then mismeasure, and never
        returns from some malformed documents (see XmlInput). A file that is not well-formed
        UTF-8, or that holds such a document, is rewritten before the framework reads it: each
        stray byte as the Windows-1252 character it stands for, each overlong form as its
        character, without the processing instructions that our files never hold, so the rest
        of the user's settings still load. A file the reader cannot be trusted with at all (a
        document type, a deep nesting) is no file of ours and is emptied, so every setting takes
        its default. */
    void repairForTheReader (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes) || bytes.isEmpty())
            return;

        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = (int) juce::jmin (bytes.getSize(), (size_t) std::numeric_limits<int>::max());
        const auto text = juce::String::createStringFromData (data, size);
        const auto wellFormed = XmlInput::withoutInnerProcessingInstructions (text);
        const auto repaired = XmlInput::isSafeForTheReader (wellFormed) ? wellFormed : juce::String();

        if (juce::MemoryBlock (repaired.toRawUTF8(), repaired.getNumBytesAsUTF8()) != bytes)
            file.replaceWithText (repaired, false, false, nullptr);
    }

    /** The settings file object. Opening it reads the file, and every load closes it again, so
        a save reads it too: both repair it first. */
    juce::PropertiesFile& openSettingsFile (juce::ApplicationProperties& properties)
    {
        repairForTheReader (properties.getStorageParameters().getDefaultFile());
        return *properties.getUserSettings();
    }
}

bool AppSettings::load (bool onlyIfChanged)
{
    // The periodic check runs on the message thread every few seconds: when no instance has
    // saved since this one read the file, it is not touched at all.
    if (onlyIfChanged && settingsFileTime == processSettingsFileTime.load())
        return false;

    auto& file = openSettingsFile (properties);
    file.reload();

    checkForUpdates      = readSwitch (file, "checkForUpdates", "1");
    gridNumbersFromZero  = readSwitch (file, "gridNumbersFromZero", "1");
    gridWrapping         = readSwitch (file, "gridWrapping", "0");
    gridWrappingChained  = readSwitch (file, "gridWrappingChained", "0");
    middleC              = readNumber (file, "middleC", "3");
    defaultVelocity      = readNumber (file, "defaultVelocity", "100");
    sendCCsWhileEditing  = readSwitch (file, "sendCCsWhileEditing", "1");
    useNumpad            = readSwitch (file, "useNumpad", "1");
    focusGridOnMouseOver = readSwitch (file, "focusGridOnMouseOver", "1");
    midiExportSteps      = readNumber (file, "midiExportSteps", "16");
    windowWidth          = readNumber (file, "windowWidth", "-1");
    windowHeight         = readNumber (file, "windowHeight", "-1");
    themeName            = file.getValue ("themeName", "Dark");
    debugShowInfo        = readNumber (file, "debugShowInfo", "0") != 0;
    sustainPedal         = readNumber (file, "sustainPedal", "0");
    openGL               = readNumber (file, "openGL", "1") != 0;
    serviceBaseUrl       = readServiceAddress (file);

    settingsFileTime = modificationTimeOf (file);
    processSettingsFileTime = settingsFileTime;

    properties.closeFiles();
    return true;
}

void AppSettings::save()
{
    auto& file = openSettingsFile (properties);

    file.setValue ("checkForUpdates", switchText (checkForUpdates));
    file.setValue ("gridNumbersFromZero", switchText (gridNumbersFromZero));
    file.setValue ("gridWrapping", switchText (gridWrapping));
    file.setValue ("gridWrappingChained", switchText (gridWrappingChained));
    file.setValue ("middleC", middleC);
    file.setValue ("sustainPedal", sustainPedal.load());
    file.setValue ("defaultVelocity", defaultVelocity);
    file.setValue ("sendCCsWhileEditing", switchText (sendCCsWhileEditing));
    file.setValue ("useNumpad", switchText (useNumpad));
    file.setValue ("focusGridOnMouseOver", switchText (focusGridOnMouseOver));
    file.setValue ("midiExportSteps", midiExportSteps);
    file.setValue ("themeName", themeName);
    file.setValue ("openGL", switchText (openGL));
    file.setValue ("debugShowInfo", switchText (debugShowInfo));
    // Only an address the user chose is kept: a stored default would hide a later one.
    if (serviceBaseUrl == defaultServiceBaseUrl)
        file.removeValue ("serviceBaseUrl");
    else
        file.setValue ("serviceBaseUrl", serviceBaseUrl);

    if (hasWindowSize())
    {
        file.setValue ("windowWidth", windowWidth);
        file.setValue ("windowHeight", windowHeight);
    }

    file.saveIfNeeded();
    processSettingsFileTime = modificationTimeOf (file);
}
