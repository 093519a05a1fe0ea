#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"
#include "ZelkBinaryData.h"

namespace
{
    /** The About box's pictures: where each lies in design units, below the panel's corners. */
    const juce::Rectangle<float> makerMarkBounds { 0.0f, 350.0f, 200.0f, 180.0f };
    const juce::Rectangle<float> productEmblemBounds { 530.0f, 350.0f, 200.0f, 180.0f };

    /** Decoded afresh each time: the framework's image cache runs a timer, which the plug-in's
        unloading would destroy off the message thread. */
    juce::Image pictureFromData (const void* data, int size)
    {
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    /** The prompt's text input with the name, or null. */
    juce::TextEditor* findInput (const PromptComponent& prompt, const juce::String& name)
    {
        for (auto* child : prompt.getChildren())
            if (auto* input = dynamic_cast<juce::TextEditor*> (child); input != nullptr && input->getName() == name)
                return input;

        return nullptr;
    }

    int readSide (const PromptComponent& prompt, const juce::String& name)
    {
        const auto* input = findInput (prompt, name);
        return input != nullptr ? input->getText().getIntValue() : 0;
    }
}

//==============================================================================
void ZelkAudioProcessorEditor::showAbout()
{
    prompt.setTitle ("About");
    prompt.addMessageLine ("Zelk by Vunk. Version 1.0, Build Date "
                           + juce::Time::getCompilationDate().toString (true, true, false, true));
    prompt.addMessageLine (juce::String::fromUTF8 ("Copyright \xc2\xa9 ") + juce::String (juce::Time::getCurrentTime().getYear())
                           + " Vunk. All rights reserved.");
    // Empty where the system names no processor model: then there is no line.
    prompt.addMessageLine (juce::SystemStats::getCpuModel().trim());
    prompt.addMessageLine (juce::SystemStats::getOperatingSystemName());

    prompt.showCancel = false;
    prompt.addImage (pictureFromData (ZelkBinaryData::AboutMaker_png, ZelkBinaryData::AboutMaker_pngSize), makerMarkBounds);
    prompt.addImage (pictureFromData (ZelkBinaryData::AboutProduct_png, ZelkBinaryData::AboutProduct_pngSize),
                     productEmblemBounds);

    prompt.custom1Caption = "Manual";
    prompt.custom2Caption = "Check For Update";
    prompt.showCustom1 = true;
    prompt.showCustom2 = true;

    aboutShowing = true;
    prompt.show ([this] (int result) { return handleAboutResult (result); });
}

bool ZelkAudioProcessorEditor::handleAboutResult (int result)
{
    if (result == 2)
    {
        checkForUpdates (true);
        return false;
    }

    if (result == 1)
        openInBrowser (settings->getManualPageUrl());

    aboutShowing = false;
    return true;
}

//==============================================================================
void ZelkAudioProcessorEditor::showWindowSizePrompt()
{
    juce::Point<int> size;

    {
        const AppSettings::SongLock lock (*settings);
        size = { settings->song.windowWidth, settings->song.windowHeight };
    }

    prompt.setTitle ("Window Size");

    for (auto* input : { prompt.addTextInput ("Width", juce::String (size.x), 4),
                         prompt.addTextInput ("Height", juce::String (size.y), 4) })
        input->setInputRestrictions (5, "0123456789");

    prompt.show ([this] (int result) { return applyWindowSize (result); });
}

bool ZelkAudioProcessorEditor::applyWindowSize (int result)
{
    if (result != 0)
        return true;

    // Five digits at most: the values fit in an int. An empty field reads as 0.
    const auto maximum = getMaximumSizeOnThisDesktop();
    const auto width = readSide (prompt, "Width");
    const auto height = readSide (prompt, "Height");

    setSize (width < designWidth ? designWidth : juce::jmin (width, maximum.x),
             height < designHeight ? designHeight : juce::jmin (height, maximum.y));
    return true;
}

//==============================================================================
bool ZelkAudioProcessorEditor::checkForUpdates (bool manual)
{
    // The reply comes back on the message thread, unless this editor has closed by then: the
    // check dies with it and drops the reply.
    updateCheck = std::make_unique<UpdateCheck> (settings->getUpdateCheckUrl(),
                                                 [this, manual] (const UpdateCheck::Reply& reply) { showUpdateReply (reply, manual); });
    return false;
}

void ZelkAudioProcessorEditor::showUpdateReply (const UpdateCheck::Reply& reply, bool manual)
{
    updateCheck.reset();
    const auto shown = UpdateCheck::promptFor (reply, manual);

    // The answer arrives while the user may have opened another dialog: it never replaces one,
    // except the About box whose button asked for it.
    if (! shown.show || (prompt.isVisible() && ! (manual && aboutShowing)))
        return;

    aboutShowing = false;
    prompt.setTitle ("Check For Updates");

    for (const auto& line : shown.lines)
        prompt.addMessageLine (line);

    if (shown.offerDownload)
        prompt.okCaption = "DOWNLOAD";
    else
        prompt.showCancel = false;

    prompt.show ([this, offer = shown.offerDownload] (int result) { return openDownloadPage (result, offer); });
}

bool ZelkAudioProcessorEditor::openDownloadPage (int result, bool offeredDownload)
{
    if (result == 0 && offeredDownload)
        openInBrowser (settings->getDownloadPageUrl());

    return true;
}
