/*
 * Base model root defaults: load never reads a file, and setTheme keeps the requested name and
 * applies a built-in theme.
 */
#include "core/plugin/BaseAppSettings.h"

BaseAppSettings::BaseAppSettings() = default;
BaseAppSettings::~BaseAppSettings() = default;

bool BaseAppSettings::load (bool)
{
    return false;
}

void BaseAppSettings::setTheme (const juce::String& name)
{
    themeName = name;
    // Any name but exactly "Light" gets the Dark theme, yet themeName still keeps the name as
    // given.
    applyBuiltInTheme (lookAndFeel, name);
}
