#include "core/plugin/BaseAppSettings.h"
#include "ZelkBinaryData.h"

bool BaseAppSettings::load (bool)
{
    return false;
}

void BaseAppSettings::setTheme (const juce::String& name)
{
    themeName = name;
    lookAndFeel.loadThemeXml (name == "Light" ? ZelkBinaryData::Light_xml : ZelkBinaryData::Dark_xml);
    lookAndFeel.themeName = name;
    lookAndFeel.applyTheme();
}
