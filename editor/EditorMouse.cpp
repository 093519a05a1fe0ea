#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"

// The editor hears its own background and, as their mouse listener, the eight slot value labels
// and the drag button; presses on every other child stay with that child.

namespace
{
    /** The corner of the design that the logo takes, in design units. */
    constexpr float logoCornerRight = 275.0f;
    constexpr float logoCornerBottom = 100.0f;

    const LabelExtended* asSlotLabel (const juce::Component* component)
    {
        if (component == nullptr || component->getName() != "notePressedLabelValue")
            return nullptr;

        return dynamic_cast<const LabelExtended*> (component);
    }
}

bool ZelkAudioProcessorEditor::isInLogoCorner (juce::Point<float> position) const
{
    return position.x <= (float) getWidth() / (float) designWidth * logoCornerRight
        && position.y <= (float) getHeight() / (float) designHeight * logoCornerBottom;
}

void ZelkAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    dragDoneThisGesture = false;

    const auto position = e.getEventRelativeTo (this).position;
    auto* target = getComponentAt (position.toInt());

    if (target == this)
    {
        if (isInLogoCorner (position))
            settings->runSwitch = ! settings->runSwitch.load();

        // The logo shows the run switch.
        repaint();
    }
    else if (const auto* slot = asSlotLabel (target))
    {
        const AppSettings::ModelLock lock (*settings);
        settings->engine.setNextNoteSlot (slot->slotIndex);
    }
}

void ZelkAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the editor finds no component: it clears the pressed slot all the same,
    // or a later note would still go into that slot, latched, long after the gesture ended.
    const auto position = e.getEventRelativeTo (this).position.toInt();
    latchPressedSlot (getLocalBounds().contains (position) ? getComponentAt (position) : nullptr);
}

void ZelkAudioProcessorEditor::latchPressedSlot (const juce::Component* releasedOn)
{
    const auto* slot = asSlotLabel (releasedOn);
    const AppSettings::ModelLock lock (*settings);
    auto& engine = settings->engine;
    const auto pressed = engine.getNextNoteSlot();

    // A note played while the button was down has taken the pressed slot already.
    if (slot != nullptr && slot->slotIndex == pressed && pressed >= 0)
    {
        const auto& heldNotes = engine.getHeldNotes();

        if (pressed < (int) heldNotes.size() && ! heldNotes[(size_t) pressed].isEmpty())
            engine.setHeldNoteLatched (pressed, ! heldNotes[(size_t) pressed].latched, true);
    }

    engine.clearNextNoteSlot();
}

void ZelkAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    // The refresh disables the button while there is no chord to export, and a disabled button
    // starts nothing, as it looks.
    if (e.eventComponent != dragButton.get() || ! dragButton->isEnabled() || dragDoneThisGesture)
        return;

    dragDoneThisGesture = true;
    const auto path = settings->exportMidiFile();

    if (path.isNotEmpty())
        dragFilesOut (juce::StringArray (path), *dragButton);
}
