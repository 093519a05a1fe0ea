// The settings file: global preferences shared by every instance of the plug-in.

#include "AppSettings.h"
#include "TextToInt.h"

// One modification time for the whole process, set by whichever instance last loaded or saved;
// each instance's load(true) compares its own settingsFileTime against it.
std::atomic<juce::int64> AppSettings::processSettingsFileTime { 0 };

namespace
{
    juce::int64 modificationTimeOf (juce::PropertiesFile& file)
    {
        // A missing file counts as time 0.
        return file.getFile().existsAsFile() ? file.getFile().getLastModificationTime().toMilliseconds() : 0;
    }

    bool readSwitch (juce::PropertiesFile& file, const char* key, const char* fallback)
    {
        // Only the exact text "1" reads as on; "true" or "01" read as off.
        return file.getValue (key, fallback) == "1";
    }

    int readNumber (juce::PropertiesFile& file, const char* key, const char* fallback)
    {
        return leadingInt (file.getValue (key, fallback));
    }

    juce::String switchText (bool on)
    {
        return on ? "1" : "0";
    }
}

bool AppSettings::load (bool onlyIfChanged)
{
    auto* file = properties.getUserSettings();

    // Equal times mean no instance has loaded or saved since this one last loaded, so the file is
    // not read again.
    if (onlyIfChanged && settingsFileTime == processSettingsFileTime.load())
        return false;

    file->reload();

    checkForUpdates      = readSwitch (*file, "checkForUpdates", "1");
    gridNumbersFromZero  = readSwitch (*file, "gridNumbersFromZero", "1");
    gridWrapping         = readSwitch (*file, "gridWrapping", "0");
    gridWrappingChained  = readSwitch (*file, "gridWrappingChained", "0");
    middleC              = readNumber (*file, "middleC", "3");
    defaultVelocity      = readNumber (*file, "defaultVelocity", "100");
    sendCCsWhileEditing  = readSwitch (*file, "sendCCsWhileEditing", "1");
    useNumpad            = readSwitch (*file, "useNumpad", "1");
    focusGridOnMouseOver = readSwitch (*file, "focusGridOnMouseOver", "1");
    midiExportSteps      = readNumber (*file, "midiExportSteps", "16");
    windowWidth          = readNumber (*file, "windowWidth", "-1");
    windowHeight         = readNumber (*file, "windowHeight", "-1");
    themeName            = file->getValue ("themeName", "Dark");
    // These two are read as numbers, so any non-zero value turns them on, unlike readSwitch, which
    // needs exactly "1".
    debugShowInfo        = readNumber (*file, "debugShowInfo", "0") != 0;
    sustainPedal         = readNumber (*file, "sustainPedal", "0");
    openGL               = readNumber (*file, "openGL", "1") != 0;

    // Storing the file time in both places marks this instance as current and lets the others find
    // a difference on their next load(true).
    settingsFileTime = modificationTimeOf (*file);
    processSettingsFileTime = settingsFileTime;

    // The next getUserSettings() call opens the file again.
    properties.closeFiles();
    return true;
}

void AppSettings::save()
{
    auto* file = properties.getUserSettings();

    file->setValue ("checkForUpdates", switchText (checkForUpdates));
    file->setValue ("gridNumbersFromZero", switchText (gridNumbersFromZero));
    file->setValue ("gridWrapping", switchText (gridWrapping));
    file->setValue ("gridWrappingChained", switchText (gridWrappingChained));
    file->setValue ("middleC", middleC);
    file->setValue ("sustainPedal", sustainPedal.load());
    file->setValue ("defaultVelocity", defaultVelocity);
    file->setValue ("sendCCsWhileEditing", switchText (sendCCsWhileEditing));
    file->setValue ("useNumpad", switchText (useNumpad));
    file->setValue ("focusGridOnMouseOver", switchText (focusGridOnMouseOver));
    file->setValue ("midiExportSteps", midiExportSteps);
    file->setValue ("themeName", themeName);
    file->setValue ("openGL", switchText (openGL));
    file->setValue ("debugShowInfo", switchText (debugShowInfo));

    // Without a window size the stored width and height are left as they were.
    if (hasWindowSize())
    {
        file->setValue ("windowWidth", windowWidth);
        file->setValue ("windowHeight", windowHeight);
    }

    file->saveIfNeeded();
    // Only the process time moves here; this instance's settingsFileTime keeps its old value, so
    // its own next load(true) rereads the file.
    processSettingsFileTime = modificationTimeOf (*file);
}
