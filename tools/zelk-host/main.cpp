// zelk-host: loads a VST3 bundle headless through JUCE's VST3 hosting, shows what the plug-in
// reports about itself, and renders a held chord through it, printing (and optionally writing as
// a MIDI file) every MIDI event that comes out.

#include "BlockPlan.h"
#include "EditorWindow.h"
#include "EventFormatter.h"
#include "HostedPlugin.h"
#include "LivePlayer.h"
#include "LiveSession.h"
#include "MidiFileWriter.h"
#include "Renderer.h"
#include "Vst3ModuleInfo.h"
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace
{
    // The statuses the usage text promises: main returns exitUsage for a UsageError and
    // exitFailure for any other exception.
    constexpr int exitFailure = 1;
    constexpr int exitUsage = 2;

    // Printed for --help, -h and help with status 0, and with no arguments at all with status 2.
    const char* const usageText = R"(Usage:
  zelk-host info <bundle.vst3>
  zelk-host render <bundle.vst3> [options]
  zelk-host picture <bundle.vst3> --out <file.png> [options]
  zelk-host session <bundle.vst3> [options]
  zelk-host --help

info     prints the classes that the bundle's VST3 factory reports, the plug-in's buses and MIDI
         abilities, and its parameters.

render   holds a chord from the first sample while the host plays from position 0 and prints
         every MIDI event the plug-in sends: sample position, seconds, bar:beat:sixteenth (on the
         tick the MIDI file gives it) and the message. A note still sounding at the end gets a
         note-off there.
  --bpm <n>          tempo in beats per minute (default 120)
  --rate <hz>        sample rate (default 48000)
  --block <n>        block size in samples (default 512)
  --bars <n>         length in 4/4 bars (default 2)
  --samples <n>      length in samples, instead of --bars
  --stopped          the host's transport stands still
  --notes <list>     the chord, as MIDI note numbers: "60,64,67" (default: no notes)
  --velocity <n>     velocity of the chord's notes (default 100)
  --hold-bars <n>    how long the chord is held (default: the whole length)
  --song <file.xml>  loads this song document into the plug-in first
  --midi <file.mid>  also writes the events as a MIDI file (format 1, 480 ticks per quarter note)

picture  opens the plug-in's editor in a window at the top left of the screen and writes what the
         screen shows there as a PNG file. It needs a display (Xvfb without a window manager
         is enough).
  --out <file.png>   the picture to write
  --size <w>x<h>     the editor's size, stored in the song before it opens (default 730x530)
  --song <file.xml>  loads this song document into the plug-in first
  --notes <list>     holds this chord while the host plays, so the editor shows it playing
  --bpm <n>          tempo while playing (default 120)
  --wait <ms>        how long the editor shows before the picture is taken (default 1500)

session  plays a held chord on an audio thread of its own, as a live host does, while the editor
         shows in a window and is worked as a user works it, then saves the state several times
         while playing and restores it once: idle, a click on a note cell, Ctrl+Down, Ctrl+Up,
         F10, Ctrl+Insert, a digit, Ctrl+Z, Ctrl+Y, the ASSIGN and PATTERN tabs (keys and clicks
         through the X server's XTest), two resizes, the saves, the restore, idle, and closing
         the editor. It prints each step with the time it took the message thread. It needs a
         display (Xvfb without a window manager is enough). The audio thread is "Zelk audio".
  --song <file.xml>  loads this song document into the plug-in first
  --notes <list>     the chord held while playing (default 60,64,67)
  --bpm <n>          tempo while playing (default 120)
  --seconds <n>      how long the editor idles at the start and before it closes (default 2)
  --saves <n>        how many times the state is saved (default 4)

Exit status: 0 on success, 1 when the plug-in cannot be loaded or a file cannot be read or
written, 2 for bad arguments.)";

    // Thrown for a bad command line; main adds a pointer to --help and exits with 2.
    struct UsageError : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Thrown when loading or file work fails; main catches it as a std::exception and exits with
    // 1.
    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Also handed to LiveSession::run, which prints its steps through it.
    void print (const juce::String& line)
    {
        std::cout << line << '\n';
    }

    //==============================================================================
    struct RenderOptions
    {
        juce::File bundle;
        double bpm = 120.0;
        double sampleRate = 48000.0;
        int blockSize = 512;
        double bars = 2.0;
        // -1 means --samples was not given; runRender then takes the length from bars.
        juce::int64 samples = -1;
        bool stopped = false;
        juce::Array<int> notes;
        int velocity = 100;
        // -1 means no --hold-bars: the chord is held for the whole length.
        double holdBars = -1.0;
        juce::File song;
        juce::File midiFile;
    };

    // A relative path is taken from the current directory; an absolute path is used as it stands.
    juce::File fileArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // Digits with at most one dot: "1.5" passes, "1.2.3", "-1" and "1e3" do not. A lone "." passes
    // here and is rejected later as zero.
    bool isNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789.") && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
    }

    /** The value after the option at args[i], which moves i onto it; an option that is not
        among those taking a value, or that comes last, is a usage error. */
    juce::String takeValue (const juce::StringArray& args, int& i, const juce::StringArray& optionsWithValue)
    {
        // Read before i moves, so the error messages name the option rather than its value.
        const auto& option = args[i];

        // Anything not listed fails here, including a second positional argument and another
        // command's flag, such as --stopped given to picture.
        if (! optionsWithValue.contains (option))
            throw UsageError ((option.startsWith ("--") ? "unknown option \"" : "unexpected argument \"")
                              + option.toStdString() + "\"");

        if (i + 1 >= args.size())
            throw UsageError (option.toStdString() + " needs a value");

        // Leaves i on the value, so the caller's loop increment steps past it.
        return args[++i];
    }

    double positiveNumber (const juce::String& option, const juce::String& text)
    {
        // Zero is rejected too, so rates, tempi and lengths are never 0; negative text already
        // fails isNumber.
        if (! isNumber (text) || text.getDoubleValue() <= 0.0)
            throw UsageError (option.toStdString() + " needs a number above 0, not \"" + text.toStdString() + "\"");

        return text.getDoubleValue();
    }

    int integerInRange (const juce::String& option, const juce::String& text, int minimum, int maximum)
    {
        // isEmpty is tested because containsOnly holds for empty text. The nine-digit limit keeps
        // getIntValue within int range before the bounds are compared; 999999999 is the largest it
        // lets through.
        if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9
            || text.getIntValue() < minimum || text.getIntValue() > maximum)
            throw UsageError (option.toStdString() + " needs a whole number from " + std::to_string (minimum)
                              + " to " + std::to_string (maximum) + ", not \"" + text.toStdString() + "\"");

        return text.getIntValue();
    }

    juce::Array<int> noteList (const juce::String& text)
    {
        juce::Array<int> notes;

        // Items are split on commas and spaces. Empty items from "60,,64" are dropped and
        // duplicates kept, so an empty list means no chord.
        for (const auto& item : juce::StringArray::fromTokens (text, ", ", ""))
            if (item.isNotEmpty())
                notes.add (integerInRange ("--notes", item, 0, 127));

        return notes;
    }

    RenderOptions parseRenderOptions (const juce::StringArray& args)
    {
        // The bundle must come right after the command; an option there counts as a missing
        // bundle.
        if (args.size() < 2 || args[1].startsWith ("--"))
            throw UsageError ("render needs the path of a .vst3 bundle");

        RenderOptions options;
        options.bundle = fileArgument (args[1]);

        const juce::StringArray optionsWithValue { "--bpm", "--rate", "--block", "--bars", "--samples", "--notes",
                                                   "--velocity", "--hold-bars", "--song", "--midi" };

        // Starts after the command and the bundle; a repeated option overwrites its earlier value.
        for (int i = 2; i < args.size(); ++i)
        {
            const auto& option = args[i];

            // The only option without a value, so it is handled before takeValue, which would
            // reject it.
            if (option == "--stopped")
            {
                options.stopped = true;
                continue;
            }

            const auto value = takeValue (args, i, optionsWithValue);

            // The final else can only be --midi, since takeValue has already rejected every name
            // outside the list.
            if (option == "--bpm")             options.bpm = positiveNumber (option, value);
            else if (option == "--rate")       options.sampleRate = positiveNumber (option, value);
            else if (option == "--block")      options.blockSize = integerInRange (option, value, 1, 1 << 20);
            else if (option == "--bars")       options.bars = positiveNumber (option, value);
            else if (option == "--samples")    options.samples = integerInRange (option, value, 1, std::numeric_limits<int>::max());
            else if (option == "--notes")      options.notes = noteList (value);
            else if (option == "--velocity")   options.velocity = integerInRange (option, value, 1, 127);
            else if (option == "--hold-bars")  options.holdBars = positiveNumber (option, value);
            else if (option == "--song")       options.song = fileArgument (value);
            else                               options.midiFile = fileArgument (value);
        }

        // Options not given keep RenderOptions' defaults, which match the usage text.
        return options;
    }

    // Turns a failed load into a Failure with the loader's message, so callers never see a null
    // plug-in.
    std::unique_ptr<HostedPlugin> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
    {
        juce::String error;
        auto plugin = HostedPlugin::load (bundle, error, sampleRate, blockSize);

        if (plugin == nullptr)
            throw Failure (error.toStdString());

        return plugin;
    }

    //==============================================================================
    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    juce::String layoutList (const juce::Array<juce::AudioChannelSet>& layouts)
    {
        juce::StringArray names;

        for (const auto& layout : layouts)
            names.add (layout.getDescription());

        // A bus that lists no layouts prints "nothing".
        return names.isEmpty() ? juce::String ("nothing") : names.joinIntoString (", ");
    }

    // Reads the factory straight from the module binary, apart from the JUCE instance runInfo
    // loads; a failed read exits with 1.
    void printModuleInfo (const juce::File& bundle)
    {
        juce::String error;
        const auto module = Vst3ModuleInfo::read (bundle, error);

        if (! module.has_value())
            throw Failure (error.toStdString());

        print ("Bundle   " + bundle.getFullPathName());
        print ("Module   " + Vst3ModuleInfo::findModuleBinary (bundle).getFullPathName());
        print ("Factory  vendor " + quoted (module->factory.vendor) + ", url " + quoted (module->factory.url)
               + ", email " + quoted (module->factory.email) + ", flags 0x" + juce::String::toHexString (module->factory.flags));

        for (size_t i = 0; i < module->classes.size(); ++i)
        {
            const auto& info = module->classes[i];
            print ({});
            print ("Class " + juce::String ((int) i) + "  " + info.name);
            print ("  category       " + info.category);
            print ("  subcategories  " + info.subCategories);
            print ("  vendor         " + info.vendor);
            print ("  version        " + info.version);
            print ("  SDK version    " + info.sdkVersion);
            print ("  class ID       " + info.getClassIdText());
        }
    }

    void printBuses (HostedPlugin& plugin)
    {
        // Input buses first, then output buses, each direction printing none when it has no bus.
        for (const auto isInput : { true, false })
        {
            const auto buses = plugin.describeBuses (isInput);
            const juce::String direction = isInput ? "input" : "output";

            if (buses.empty())
                print ("  " + direction + " buses    none");

            for (size_t i = 0; i < buses.size(); ++i)
                print ("  " + direction + " bus " + juce::String ((int) i) + "   " + quoted (buses[i].name)
                       + ", default " + buses[i].defaultLayout.getDescription()
                       + "; takes " + layoutList (buses[i].supportedLayouts));
        }
    }

    juce::String valuesText (const HostedPlugin::ParameterInfo& info)
    {
        // Value texts are listed only when there are one to eight, e.g. "Off | On | Auto".
        // Otherwise the range is shown, with the step count for discrete parameters.
        if (! info.valueTexts.isEmpty() && info.valueTexts.size() <= 8)
            return info.valueTexts.joinIntoString (" | ");

        return info.minimumText + " .. " + info.maximumText
             + (info.discrete ? " (" + juce::String (info.numSteps) + " values)" : juce::String());
    }

    void printParameters (const HostedPlugin& plugin)
    {
        int bypass = 0, program = 0, controllers = 0;
        std::vector<HostedPlugin::ParameterInfo> own;

        // Only the plug-in's own parameters get a row; those JUCE's wrapper adds are only counted.
        for (const auto& info : plugin.describeParameters())
        {
            switch (info.kind)
            {
                case HostedPlugin::ParameterKind::own:              own.push_back (info); break;
                case HostedPlugin::ParameterKind::bypass:           ++bypass; break;
                case HostedPlugin::ParameterKind::program:          ++program; break;
                case HostedPlugin::ParameterKind::midiController:   ++controllers; break;
            }
        }

        print ({});
        print ("Parameters of the plug-in (" + juce::String ((int) own.size()) + ")");
        print ("  index  VST3 ID     name                default         values");

        // paddedRight only pads, so a value longer than its column pushes the later columns right.
        for (const auto& info : own)
            print ("  " + juce::String (info.index).paddedRight (' ', 7) + info.id.paddedRight (' ', 12)
                   + info.name.paddedRight (' ', 20) + info.defaultText.paddedRight (' ', 16) + valuesText (info));

        print ("Added by JUCE's VST3 wrapper: " + juce::String (bypass) + " bypass, " + juce::String (program)
               + " program and " + juce::String (controllers) + " MIDI-controller parameters");
    }

    void runInfo (const juce::StringArray& args)
    {
        if (args.size() != 2)
            throw UsageError ("info needs exactly one argument: the path of a .vst3 bundle");

        const auto bundle = fileArgument (args[1]);
        // Loads through JUCE first, so a bundle it cannot load fails before any module info is
        // printed.
        auto plugin = loadPlugin (bundle, 48000.0, 512);

        printModuleInfo (bundle);

        auto& instance = plugin->getInstance();
        print ({});
        print ("Plug-in " + instance.getName() + " through JUCE's VST3 host");
        printBuses (*plugin);
        print (juce::String ("  MIDI           ") + (instance.acceptsMidi() ? "accepts input" : "no input")
               + ", " + (instance.producesMidi() ? "produces output" : "no output"));
        printParameters (*plugin);
    }

    //==============================================================================
    void loadSong (HostedPlugin& plugin, const juce::File& song)
    {
        if (! song.existsAsFile())
            throw Failure ("no song document at " + song.getFullPathName().toStdString());

        const auto text = song.loadFileAsString();

        // Parsed only to reject text that is not XML; the tree itself is discarded.
        if (juce::parseXML (text) == nullptr)
            throw Failure (song.getFullPathName().toStdString() + " is not an XML document");

        // The plug-in gets the file's UTF-8 bytes unchanged, without a terminating zero byte.
        plugin.setPluginState (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    juce::String noteNames (const juce::Array<int>& notes)
    {
        juce::StringArray names;

        for (auto note : notes)
            names.add (EventFormatter::noteName (note));

        return names.joinIntoString (" ");
    }

    void printSummary (const Renderer& renderer, const std::vector<TimedMidiMessage>& events)
    {
        int noteOns = 0, noteOffs = 0;

        for (const auto& event : events)
        {
            // With JUCE's default arguments a note-on of velocity 0 counts as a note-off, so it
            // lands in noteOffs.
            noteOns += event.message.isNoteOn() ? 1 : 0;
            noteOffs += event.message.isNoteOff() ? 1 : 0;
        }

        const auto total = (int) events.size();
        print ({});
        print (juce::String (total) + " events: " + juce::String (noteOns) + " note-ons, " + juce::String (noteOffs)
               + " note-offs, " + juce::String (total - noteOns - noteOffs) + " others; "
               + juce::String (renderer.getRenderedBlocks()) + " blocks; audio "
               + (renderer.getOutputPeak() == 0.0f ? juce::String ("silent") : "peak " + juce::String (renderer.getOutputPeak())));
    }

    void runRender (const juce::StringArray& args)
    {
        const auto options = parseRenderOptions (args);
        auto plugin = loadPlugin (options.bundle, options.sampleRate, options.blockSize);

        // The song goes in before the renderer is built and prepared, so the first block already
        // plays it.
        if (options.song != juce::File())
            loadSong (*plugin, options.song);

        Timeline timeline;
        timeline.sampleRate = options.sampleRate;
        timeline.bpm = options.bpm;
        timeline.playing = ! options.stopped;

        // At 120 bpm and 48000 Hz a quarter note is 24000 samples and a bar 96000, so 2 bars give
        // 192000; --samples takes precedence.
        const auto length = options.samples > 0 ? options.samples : (juce::int64) std::llround (options.bars * timeline.samplesPerBar());
        // --hold-bars 1 at those defaults puts the release at 96000; a hold beyond the length
        // leaves holdEnd past it.
        const auto holdEnd = options.holdBars > 0.0 ? (juce::int64) std::llround (options.holdBars * timeline.samplesPerBar()) : length;

        Renderer renderer (plugin->getInstance(), timeline, BlockPlan::fixed (options.blockSize));

        for (auto note : options.notes)
        {
            // Each chord note starts on channel 1 at sample 0, the first sample of the first
            // block.
            renderer.addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) options.velocity), 0);

            // No note-off is queued when the hold reaches the end, so the chord is still held when
            // rendering stops.
            if (holdEnd < length)
                renderer.addInput (juce::MidiMessage::noteOff (1, note), holdEnd);
        }

        // The hold shown is capped at the length, since a later release is never sent.
        print (plugin->getInstance().getName() + " at " + juce::String (options.bpm) + " bpm, "
               + juce::String (options.sampleRate) + " Hz, blocks of " + juce::String (options.blockSize) + ", "
               + juce::String (length) + " samples, host " + (options.stopped ? "stopped" : "playing from 1:1:1")
               + (options.notes.isEmpty() ? juce::String ("; no notes held")
                                          : "; holding " + noteNames (options.notes) + " for "
                                            + juce::String (juce::jmin (holdEnd, length)) + " samples"));
        print ({});
        print ("    sample     seconds    position    message");

        // Must come before the first block: it calls prepareToPlay with the timeline's rate and
        // the plan's block size.
        renderer.prepare();
        // Fixed blocks of blockSize samples, the last cut short so rendering stops exactly at
        // length.
        renderer.renderUntil (length);

        // A note still sounding at the end ends there, so that the list and the file give every
        // note its length.
        const auto events = renderer.getOutputWithNotesEnded();
        // Uses the render's timeline, so the printed positions follow the same tempo and rate.
        const EventFormatter formatter (timeline);

        for (const auto& event : events)
            print (formatter.formatLine (event));

        printSummary (renderer, events);

        // Written after the listing, so a write failure exits with 1 with the events already
        // printed.
        if (options.midiFile != juce::File())
        {
            juce::String error;

            // Writes the same events as the listing, including the note-offs added at the end.
            if (! MidiFileWriter::writeMidiFile (options.midiFile, events, options.bpm, options.sampleRate, error))
                throw Failure (error.toStdString());

            print ("Wrote " + options.midiFile.getFullPathName());
        }
    }

    //==============================================================================
    struct PictureOptions
    {
        juce::File bundle;
        juce::File out;
        juce::Point<int> size { 730, 530 };
        juce::File song;
        juce::Array<int> notes;
        double bpm = 120.0;
        int waitMilliseconds = 1500;
    };

    // "730x530" gives 730 and 530. Text without an x leaves the height empty, which integerInRange
    // rejects.
    juce::Point<int> sizeArgument (const juce::String& text)
    {
        const auto width = text.upToFirstOccurrenceOf ("x", false, false);
        const auto height = text.fromFirstOccurrenceOf ("x", false, false);
        // Each side must lie between 1 and 16384 pixels.
        return { integerInRange ("--size", width, 1, 16384), integerInRange ("--size", height, 1, 16384) };
    }

    PictureOptions parsePictureOptions (const juce::StringArray& args)
    {
        if (args.size() < 2 || args[1].startsWith ("--"))
            throw UsageError ("picture needs the path of a .vst3 bundle");

        PictureOptions options;
        options.bundle = fileArgument (args[1]);
        const juce::StringArray optionsWithValue { "--out", "--size", "--song", "--notes", "--bpm", "--wait" };

        for (int i = 2; i < args.size(); ++i)
        {
            const auto& option = args[i];

            // picture has no valueless flags, so every argument goes through takeValue and the
            // final else can only be --wait.
            const auto value = takeValue (args, i, optionsWithValue);

            if (option == "--out")           options.out = fileArgument (value);
            else if (option == "--size")     options.size = sizeArgument (value);
            else if (option == "--song")     options.song = fileArgument (value);
            else if (option == "--notes")    options.notes = noteList (value);
            else if (option == "--bpm")      options.bpm = positiveNumber (option, value);
            else                             options.waitMilliseconds = integerInRange (option, value, 0, 600000);
        }

        // --out has no default; every other option keeps its starting value.
        if (options.out == juce::File())
            throw UsageError ("picture needs --out <file.png>");

        return options;
    }

    /** The song document with the editor's size stored in it, which the editor opens at. */
    juce::String songWithWindowSize (const PictureOptions& options, HostedPlugin& plugin)
    {
        std::unique_ptr<juce::XmlElement> song;

        // A given song file takes precedence. Otherwise the plug-in's current state is read as
        // XML, so the size is added to what it starts with.
        if (options.song != juce::File())
        {
            song = juce::parseXML (options.song);

            if (song == nullptr)
                throw Failure (options.song.getFullPathName().toStdString() + " is not an XML document");
        }
        else if (const auto state = plugin.getPluginState())
        {
            song = juce::parseXML (state->toString());
        }

        if (song == nullptr)
            throw Failure ("the plug-in gave no song document to start from");

        // Overwrites any window size already in the document.
        song->setAttribute ("windowWidth", options.size.x);
        song->setAttribute ("windowHeight", options.size.y);
        return song->toString();
    }

    void runPicture (const juce::StringArray& args)
    {
        const auto options = parsePictureOptions (args);
        auto plugin = loadPlugin (options.bundle, 48000.0, 512);
        // Built and set before the editor opens, since the editor takes its size from the state it
        // opens with.
        const auto song = songWithWindowSize (options, *plugin);
        plugin->setPluginState (juce::MemoryBlock (song.toRawUTF8(), song.getNumBytesAsUTF8()));

        Timeline timeline;
        timeline.bpm = options.bpm;
        // Blocks of 512 at the timeline's default rate; the player runs only when notes were
        // given.
        LivePlayer player (plugin->getInstance(), timeline, 512, options.notes);

        auto window = EditorWindow::open (plugin->getInstance(), {});

        // The player has not started yet, so failing here leaves nothing to stop.
        if (window == nullptr)
            throw Failure ("the plug-in has no editor");

        if (! options.notes.isEmpty())
            player.start();

        // Keeps the message thread running for the wait, so the editor can draw before the
        // capture.
        EditorWindow::pump (options.waitMilliseconds);
        const auto image = window->capture();
        // Stopped only after the capture, so with notes the picture shows the editor while they
        // play.
        player.stop();

        // An invalid image means the screen could not be read; no file is touched then.
        if (! image.isValid())
            throw Failure ("the screen cannot be read: no X display?");

        // A FileOutputStream appends to an existing file, so an old picture is deleted first.
        options.out.deleteFile();
        juce::FileOutputStream stream (options.out);

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            throw Failure ("cannot write " + options.out.getFullPathName().toStdString());

        print ("Wrote " + options.out.getFullPathName() + " (" + juce::String (image.getWidth()) + " x "
               + juce::String (image.getHeight()) + ")");
    }

    //==============================================================================
    void runSession (const juce::StringArray& args)
    {
        if (args.size() < 2 || args[1].startsWith ("--"))
            throw UsageError ("session needs the path of a .vst3 bundle");

        LiveSession::Options options;
        juce::File song;
        const juce::StringArray optionsWithValue { "--song", "--notes", "--bpm", "--seconds", "--saves" };

        for (int i = 2; i < args.size(); ++i)
        {
            const auto& option = args[i];
            // session has no valueless flags either; the final else can only be --saves.
            const auto value = takeValue (args, i, optionsWithValue);

            if (option == "--song")           song = fileArgument (value);
            else if (option == "--notes")     options.notes = noteList (value);
            else if (option == "--bpm")       options.bpm = positiveNumber (option, value);
            else if (option == "--seconds")   options.idleSeconds = positiveNumber (option, value);
            else                              options.saves = integerInRange (option, value, 1, 1000);
        }

        // Loaded only after every option has been checked, so a bad command line fails before the
        // plug-in loads.
        auto plugin = loadPlugin (fileArgument (args[1]), 48000.0, 512);

        if (song != juce::File())
            loadSong (*plugin, song);

        LiveSession::run (*plugin, options, print);
    }

    int run (const juce::StringArray& args)
    {
        if (args.isEmpty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
        {
            std::cout << usageText << '\n';
            // With no arguments the usage still goes to standard output, but the status is 2, as
            // for any usage error.
            return args.isEmpty() ? exitUsage : 0;
        }

        if (args[0] == "info")
            runInfo (args);
        else if (args[0] == "render")
            runRender (args);
        else if (args[0] == "picture")
            runPicture (args);
        else if (args[0] == "session")
            runSession (args);
        else
            throw UsageError ("unknown command \"" + args[0].toStdString() + "\"");

        // Reached only when the command returned without throwing.
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;

    // Skips argv[0] and takes each argument as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // Created before the try block so the framework stays up while objects from run are destroyed
    // during unwinding and while the handlers run.
    const juce::ScopedJuceInitialiser_GUI framework;

    try
    {
        return run (args);
    }
    catch (const UsageError& e)
    {
        // This handler comes before the std::exception one, since UsageError derives from it too.
        std::cerr << "zelk-host: " << e.what() << "\nRun \"zelk-host --help\" for the usage.\n";
        return exitUsage;
    }
    catch (const std::exception& e)
    {
        std::cerr << "zelk-host: " << e.what() << '\n';
        // Failure and any other standard exception end here with status 1.
        return exitFailure;
    }
}
