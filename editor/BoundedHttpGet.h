#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <optional>

/** One HTTP or HTTPS GET of a small reply from a server we do not control, with every wait and
    every size bounded: a connect time-out, a deadline for the whole exchange and a byte cap.
    Redirects are not followed, and any status but 2xx is a failure, since an error page is not
    a reply.

    The framework's web stream on Linux offers whole-second connect time-outs, no deadline and a
    cancel that races with the reading thread, so the request goes to libcurl (which the
    framework links on Linux) directly.

    perform() blocks the calling thread, so it belongs on a thread of its own; cancel() may be
    called from any other thread while the object lives, and ends a running perform() at once. */
class BoundedHttpGet
{
public:
    struct Limits
    {
        int connectTimeoutMs = 5000;
        int deadlineMs = 10000;
        size_t maxBytes = 64 * 1024;
    };

    BoundedHttpGet (const juce::URL& address, Limits limits);
    ~BoundedHttpGet();

    /** The body of a 2xx reply, or nothing: no connection within the connect time-out, no whole
        reply before the deadline, a body beyond the byte cap, a redirect, another status, or a
        cancel. Runs once per object. */
    std::optional<juce::MemoryBlock> perform();

    /** Makes a running or later perform() give up and return nothing. */
    void cancel();

private:
    const juce::String address;
    const Limits limits;
    void* multi;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (BoundedHttpGet)
};
