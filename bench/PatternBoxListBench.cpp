// How long the pattern box's list takes the message thread, which is the host's own UI thread,
// with 2048 patterns: the list's opening by a click on the box, one notch of the wheel over it
// and one step of the scrolling while the pointer rests on its lower scroll arrow. Each is the
// events as the window system delivers them, then the list painted as the window system has it
// painted after them.

#include "BenchEditor.h"
#include "ui/WindowMouse.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace
{
    /** The message thread's processor time and the wall-clock time since construction. */
    struct MessageThreadTime
    {
        static double threadCpuMs()
        {
            timespec now {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
            return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
        }

        double cpuMs() const     { return threadCpuMs() - cpuStart; }
        double wallMs() const    { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wallStart).count(); }

        double cpuStart = threadCpuMs();
        std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    };

    /** The medians and the largest of the iterations' times, as counters. */
    struct Figures
    {
        void add (const MessageThreadTime& time)
        {
            cpu.push_back (time.cpuMs());
            wall.push_back (time.wallMs());
        }

        void report (benchmark::State& state)
        {
            std::sort (cpu.begin(), cpu.end());
            std::sort (wall.begin(), wall.end());
            state.counters["cpu_ms"] = cpu[cpu.size() / 2];
            state.counters["cpu_max_ms"] = cpu.back();
            state.counters["wall_ms"] = wall[wall.size() / 2];
        }

        std::vector<double> cpu, wall;
    };

    /** The newest visible window on the desktop besides the editor's: the open list. */
    juce::Component* openList (BenchEditor& shown)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window != &shown.window && window->isVisible())
                return window;

        return nullptr;
    }

    /** Paints the whole list, as the window system has it painted after a scroll. */
    void paintList (juce::Component& list)
    {
        benchmark::DoNotOptimize (list.createComponentSnapshot (list.getLocalBounds()).getWidth());
    }

    /** Runs the message loop until the list's state is as wanted. */
    juce::Component* dispatchUntil (BenchEditor& shown, bool open)
    {
        for (auto end = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < end;)
        {
            if ((openList (shown) != nullptr) == open)
                break;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }

        return openList (shown);
    }

    juce::int64 nextEventTime()
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time += 1000;
    }

    void clickPatternBox (BenchEditor& shown)
    {
        auto& box = shown.editor->patternBox;
        const auto at = shown.window.getLocalPoint (&box, box.getLocalBounds().getCentre()).toFloat();
        sendMouseEvent (shown.window, at, juce::ModifierKeys::leftButtonModifier, nextEventTime());
        sendMouseEvent (shown.window, at, {}, nextEventTime());
        juce::ModifierKeys::currentModifiers = {};
    }

    void closeList (BenchEditor& shown)
    {
        shown.type (juce::KeyPress (juce::KeyPress::escapeKey));
        dispatchUntil (shown, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    /** The list open, the pointer resting in its middle. */
    juce::Component& openedList (BenchEditor& shown)
    {
        clickPatternBox (shown);
        auto* list = dispatchUntil (shown, true);

        if (list == nullptr)
            throw std::runtime_error ("the pattern box's list did not open");

        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        sendMouseEvent (*list, list->getLocalBounds().getCentre().toFloat(), {}, nextEventTime());
        return *list;
    }

    /** A click on the box, until the opened list has painted. */
    void listOpening (benchmark::State& state)
    {
        BenchEditor shown (SongKind::full2048);
        Figures figures;

        for (auto _ : state)
        {
            const MessageThreadTime time;
            clickPatternBox (shown);
            auto* list = dispatchUntil (shown, true);

            if (list == nullptr)
            {
                state.SkipWithError ("the pattern box's list did not open");
                break;
            }

            paintList (*list);
            figures.add (time);
            state.SetIterationTime (time.wallMs() / 1000.0);
            closeList (shown);
        }

        figures.report (state);
    }

    /** One notch of the wheel over the middle of the list, down and up in turns. */
    void wheelNotch (benchmark::State& state)
    {
        BenchEditor shown (SongKind::full2048);
        auto& list = openedList (shown);
        Figures figures;
        auto down = true;

        for (auto _ : state)
        {
            // What X11's wheel buttons deliver.
            const juce::MouseWheelDetails notch { 0.0f, (down ? -50.0f : 50.0f) / 256.0f, false, false, false };
            down = ! down;

            const MessageThreadTime time;
            sendMouseWheel (list, list.getLocalBounds().getCentre().toFloat(), notch, nextEventTime());
            paintList (list);
            figures.add (time);
            state.SetIterationTime (time.wallMs() / 1000.0);
        }

        figures.report (state);
        closeList (shown);
    }

    /** The pointer moved about on the lower scroll arrow, where each move and each tick of the
        list's timer scrolls one step once 20 ms have passed since the last. */
    void hoverScrollStep (benchmark::State& state)
    {
        BenchEditor shown (SongKind::full2048);
        auto& list = openedList (shown);
        Figures figures;
        auto onArrow = juce::Point<float> ((float) list.getWidth() * 0.5f, (float) list.getHeight() - 5.0f);

        for (auto _ : state)
        {
            juce::Thread::sleep (25);
            onArrow.x += 1.0f;
            const MessageThreadTime time;
            sendMouseEvent (list, onArrow, {}, nextEventTime());
            paintList (list);
            figures.add (time);
            state.SetIterationTime (time.wallMs() / 1000.0);
        }

        figures.report (state);
        closeList (shown);
    }

    const bool registered = []
    {
        benchmark::RegisterBenchmark ("patternBoxList/open2048", listOpening)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
        benchmark::RegisterBenchmark ("patternBoxList/wheelNotch2048", wheelNotch)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
        benchmark::RegisterBenchmark ("patternBoxList/hoverScrollStep2048", hoverScrollStep)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
        return true;
    }();
}
