#include "core/plugin/BaseAppSettings.h"
#include "ZelkBinaryData.h"

bool BaseAppSettings::load (bool)
{
    return false;
}

void BaseAppSettings::setTheme (const juce::String& name)
{
    themeName = name;
    const bool light = name == "Light";
    lookAndFeel.loadThemeXml (light ? juce::String::fromUTF8 (ZelkBinaryData::Light_xml, ZelkBinaryData::Light_xmlSize)
                                    : juce::String::fromUTF8 (ZelkBinaryData::Dark_xml, ZelkBinaryData::Dark_xmlSize));
    lookAndFeel.themeName = name;
    lookAndFeel.applyTheme();
}
