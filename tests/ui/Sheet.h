#pragma once

#include "core/plugin/BaseAppSettings.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

/** One page of the rendered sheet: a component that build makes on the model root's
    look-and-feel, shown at the editor's size (the look-and-feel already carries that size). */
struct SheetPage
{
    const char* name;
    std::function<std::unique_ptr<juce::Component> (BaseAppSettings&)> build;
};

/** Every page of the sheet; a later page (the editor) joins this list. */
std::vector<SheetPage> sheetPages();

/** The page rendered at width x height in the named theme. */
juce::Image renderSheetPage (const SheetPage& page, const juce::String& theme, int width, int height);
