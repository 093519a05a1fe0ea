/*
 * Shows one of each widget the editor uses, in its plain and special states, on the look-and-feel
 * it is given, for a rendered picture of the theme. The constructor sets up the states. resized
 * places every child at design coordinates multiplied by the look-and-feel's width and height
 * scales. paint draws the background, two sunken panels, the logo and a grid of cell boxes through
 * the look-and-feel's own drawing calls. The look-and-feel must outlive the sheet, which holds it
 * by reference.
 */
#include "WidgetSheet.h"

WidgetSheet::WidgetSheet (LookAndFeel1& owner) : lf (owner)
{
    // The children set no look-and-feel of their own, so they find this one through their parent.
    setLookAndFeel (&lf);

    for (auto* button : { &settingsButton, &menuButton, &closeButton, &plusButton, &minusButton, &playButton,
                          &holdButton, &exportButton, &chainButton, &leftButton, &rightButton })
        addAndMakeVisible (button);

    // One button is switched on and one disabled, so the picture shows those states beside the
    // plain ones.
    playButton.setToggleState (true, juce::dontSendNotification);
    holdButton.setEnabled (false);
    addAndMakeVisible (navButton);
    navButton.setButtonText ("PATTERNS");
    toggleOn.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (toggleOn);
    addAndMakeVisible (toggleOff);

    const std::pair<LabelExtended*, const char*> labels[] = {
        { &plainLabel, "NOTE PRIORITY" }, { &boldLabel, "NOT FOUND" }, { &boxedLabel, "C3 E3 G3" },
        { &colouredLabel, "HOVER" }, { &disabledLabel, "DISABLED" },
    };

    for (const auto& [label, text] : labels)
        setUpLabel (*this, *label, text, nullptr, 0.6);

    // The disabled label takes the same style as the boxed one, so the two differ only in being
    // enabled.
    boldLabel.style = 2;
    boxedLabel.style = 3;
    disabledLabel.style = 3;
    disabledLabel.setEnabled (false);
    colouredLabel.textColour = lf.buttonTextActive;
    colouredLabel.hasTextColour = true;

    combo.addItemList ({ "Low to high", "High to low", "Order pressed" }, 1);
    // Item IDs start at 1, so ID 2 selects High to low.
    combo.setSelectedId (2, juce::dontSendNotification);
    addAndMakeVisible (combo);

    bar.setSliderStyle (juce::Slider::LinearBar);
    bar.setRange (0.0, 127.0, 1.0);
    bar.setValue (80.0, juce::dontSendNotification);
    bar.setColour (juce::Slider::backgroundColourId, lf.gridVel);
    addAndMakeVisible (bar);

    value.setSliderStyle (juce::Slider::IncDecButtons);
    value.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
    value.setRange (-1.0, 127.0, 1.0);
    value.setValue (-1.0, juce::dontSendNotification);
    value.setColour (juce::Slider::backgroundColourId, lf.gridGate);
    addAndMakeVisible (value);

    tabs.addTab ("PATTERN", juce::Colours::transparentBlack, -1);
    tabs.addTab ("ASSIGN", juce::Colours::transparentBlack, -1);
    addAndMakeVisible (tabs);
    addAndMakeVisible (ledOn);
    addAndMakeVisible (ledOff);
}

WidgetSheet::~WidgetSheet()
{
    // Cleared before lf can go, since the component keeps a pointer to it.
    setLookAndFeel (nullptr);
}

void WidgetSheet::paint (juce::Graphics& g)
{
    lf.drawEditorBackground (g, *this, lf.backgroundCache);
    lf.drawSunkenPanel (g, { 10, 150, 710, 110 }, true, 5.0f);
    lf.drawSunkenPanel (g, { 10, 270, 710, 250 }, true, 5.0f);
    lf.drawLogo (g, lf.logoCache, false);
    paintGridCells (g);
}

void WidgetSheet::paintGridCells (juce::Graphics& g)
{
    struct Cell
    {
        int barPercent, row;
        bool cursor, selected, hasNote;
        float mark;
        const char* text;
    };

    // Six kinds of cell, one per row: plain, selected, at the cursor, without a note, on row 16,
    // and at 200 percent with a mark of 0.125.
    const Cell cells[] = {
        { 50, 0, false, false, true, 0.0f, "50" },     { 100, 0, false, true, true, 0.0f, "100" },
        { 75, 0, true, false, true, 0.0f, "75" },      { 30, 0, false, false, false, 0.0f, "30" },
        { 60, 16, false, false, true, 0.0f, "60" },    { 200, 0, false, false, true, 0.125f, "200" },
    };

    const auto sx = lf.getWidthScale();
    const auto sy = lf.getHeightScale();
    // The cell size in pixels is 60 x 20 design units, scaled and truncated; at scales of 1.5 that
    // is 90 x 30.
    const auto width = (int) (sx * 60.0f);
    const auto height = (int) (sy * 20.0f);
    const juce::Colour colours[] = { lf.gridGate, lf.gridVel, lf.gridStartOffset, lf.repeatColour, lf.gridCc };

    for (int c = 0; c < (int) std::size (colours); ++c)
    {
        for (int i = 0; i < (int) std::size (cells); ++i)
        {
            const auto& cell = cells[i];
            // Restores the origin after each cell, so setOrigin places every cell from the sheet's
            // corner and not from the last cell.
            const juce::Graphics::ScopedSaveState state (g);
            // Colours run across in columns 66 units apart and cells run down in rows 26 units
            // apart. For example, colour 2 and cell 3 sit at 512, 368 design units.
            g.setOrigin ((int) (sx * (float) (380 + c * 66)), (int) (sy * (float) (290 + i * 26)));
            g.setColour (lf.gridBg);
            g.fillRect (0, 0, width, height);
            // The bar length is a share of the cell width, so 200 percent gives twice the width:
            // 120 pixels for a 60 pixel cell.
            lf.drawGridCellBox (g, cell.barPercent * width / 100, width, height, cell.row, cell.cursor, cell.selected,
                                cell.hasNote, colours[c], lf.gridBg, cell.text, 16, cell.mark);
        }
    }
}

void WidgetSheet::resized()
{
    const auto sx = lf.getWidthScale();
    const auto sy = lf.getHeightScale();
    // Scales position and size separately and truncates each, so a child's right edge can fall a
    // pixel short of its scaled design edge.
    const auto place = [sx, sy] (juce::Component& c, int x, int y, int w, int h)
    {
        c.setBounds ((int) (sx * (float) x), (int) (sy * (float) y), (int) (sx * (float) w), (int) (sy * (float) h));
    };

    place (tabs, 300, 20, 200, 20);
    place (settingsButton, 20, 160, 120, 30);
    place (menuButton, 150, 160, 40, 30);
    place (closeButton, 200, 160, 40, 30);
    place (plusButton, 250, 160, 40, 30);
    place (minusButton, 300, 160, 40, 30);
    place (playButton, 350, 160, 80, 30);
    place (holdButton, 440, 160, 100, 30);
    place (exportButton, 550, 160, 120, 30);
    place (chainButton, 20, 210, 40, 30);
    place (leftButton, 70, 210, 40, 30);
    place (rightButton, 120, 210, 40, 30);
    place (navButton, 170, 210, 100, 30);
    place (toggleOn, 290, 215, 100, 20);
    place (toggleOff, 400, 215, 100, 20);
    place (ledOn, 520, 215, 20, 20);
    place (ledOff, 550, 215, 20, 20);
    place (plainLabel, 20, 280, 150, 24);
    place (boldLabel, 20, 310, 150, 24);
    place (boxedLabel, 20, 340, 150, 24);
    place (colouredLabel, 20, 370, 150, 24);
    place (disabledLabel, 20, 400, 150, 24);
    place (combo, 190, 280, 160, 24);
    place (bar, 190, 320, 160, 20);
    place (value, 190, 360, 160, 24);
}
