#include "editor/BoundedHttpGet.h"
#include <curl/curl.h>

namespace
{
    struct EasyHandleDeleter
    {
        void operator() (CURL* handle) const    { curl_easy_cleanup (handle); }
    };

    using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

    /** Where the body goes while it arrives; more than the cap ends the transfer. */
    struct BodySink
    {
        juce::MemoryBlock body;
        size_t maxBytes;

        static size_t write (char* data, size_t size, size_t count, void* user)
        {
            auto& sink = *static_cast<BodySink*> (user);
            const auto bytes = size * count;

            if (bytes > sink.maxBytes - sink.body.getSize())
                return CURL_WRITEFUNC_ERROR;

            sink.body.append (data, bytes);
            return bytes;
        }
    };

    bool configure (CURL* handle, const juce::String& address, const BoundedHttpGet::Limits& limits, BodySink& sink)
    {
        return curl_easy_setopt (handle, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            // A cancelled request must not wait for a name lookup that hangs (an offline
            // resolver): the closing editor joins this thread on the message thread.
            && curl_easy_setopt (handle, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, (long) limits.deadlineMs) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) limits.maxBytes) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &BodySink::write) == CURLE_OK
            && curl_easy_setopt (handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    }

    /** The result of the handle's finished transfer, as libcurl reports it. */
    CURLcode resultOf (CURLM* multi, CURL* handle)
    {
        int queued = 0;

        while (auto* message = curl_multi_info_read (multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                return message->data.result;

        return CURLE_RECV_ERROR;
    }

    bool isSuccessStatus (CURL* handle)
    {
        long status = 0;
        return curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK
            && status >= 200 && status < 300;
    }
}

BoundedHttpGet::BoundedHttpGet (const juce::URL& url, Limits limitsToUse)
    : address (url.toString (true)),
      limits (limitsToUse),
      multi (curl_multi_init())
{
}

BoundedHttpGet::~BoundedHttpGet()
{
    if (multi != nullptr)
        curl_multi_cleanup (multi);
}

void BoundedHttpGet::cancel()
{
    cancelled = true;

    // Wakes a perform() that waits for the network now; one about to wait sees the wake-up too.
    if (multi != nullptr)
        curl_multi_wakeup (multi);
}

std::optional<juce::MemoryBlock> BoundedHttpGet::perform()
{
    BodySink sink { {}, limits.maxBytes };
    EasyHandle handle (curl_easy_init());

    if (multi == nullptr || handle == nullptr || ! configure (handle.get(), address, limits, sink)
        || curl_multi_add_handle (multi, handle.get()) != CURLM_OK)
        return {};

    int running = 1;

    // libcurl's own timers end the transfer at the connect time-out and the deadline; each wait
    // lasts at most until its next timer, the next network event or a cancel.
    while (running > 0 && ! cancelled)
    {
        if (curl_multi_perform (multi, &running) != CURLM_OK)
            break;

        if (running > 0 && curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }

    const auto complete = running == 0 && ! cancelled
                       && resultOf (multi, handle.get()) == CURLE_OK
                       && isSuccessStatus (handle.get());

    curl_multi_remove_handle (multi, handle.get());

    if (! complete)
        return {};

    return std::move (sink.body);
}
