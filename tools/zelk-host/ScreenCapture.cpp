/*
 * Reads a screen area over its own connection to the default X display. It syncs, fetches the root
 * window's pixels in one ZPixmap request, and converts each pixel to an RGB colour through the
 * image's channel masks.
 */
#include "ScreenCapture.h"

// After the framework's headers: Xlib defines macros that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // Returning normally lets the process carry on after any X error, where Xlib's default handler
    // would end it.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    /** A channel of a pixel, by the visual's mask for it. */
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        auto shift = 0;

        // The shift ends on the mask's lowest set bit; the zero-mask check above keeps this loop
        // from running forever.
        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto maximum = mask >> shift;
        // Scales the channel to 0..255: mask 0xF800 gives shift 11 and maximum 31, so a value of
        // 16 becomes 16 * 255 / 31 = 131.
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
    }
}

void ScreenCapture::ignoreMissingWindowManager()
{
    XSetErrorHandler (ignoreXError);
}

juce::Image ScreenCapture::grab (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || area.isEmpty())
    {
        if (display != nullptr)
            XCloseDisplay (display);

        return {};
    }

    // Everything sent to the server so far is drawn before the area is read.
    XSync (display, False);
    auto* pixels = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;

    // When XGetImage returns nothing, image stays default-constructed and is returned invalid.
    if (pixels != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (pixels, x, y);
                data.setPixelColour (x, y, juce::Colour (channel (pixel, pixels->red_mask),
                                                         channel (pixel, pixels->green_mask),
                                                         channel (pixel, pixels->blue_mask)));
            }
        }

        XDestroyImage (pixels);
    }

    // Closed on every path, after the pixel data has been freed.
    XCloseDisplay (display);
    return image;
}
