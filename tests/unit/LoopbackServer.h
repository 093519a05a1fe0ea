#pragma once

#include "MessageLoopWaits.h"
#include <juce_events/juce_events.h>
#include <cerrno>
#include <functional>
#include <sys/socket.h>

// An HTTP server on the loopback interface for the tests of the update check: the real request
// goes over a real socket to an answer the test chooses.

/** Sends every byte; false once the client has gone or the server shuts down, so that a
    client that keeps the connection open without reading never holds up the server's end.
    The framework's socket write would raise SIGPIPE on a closed connection and end the test
    process, and an accepted socket does not block. */
inline bool sendAll (juce::StreamingSocket& client, const void* data, size_t size, const juce::WaitableEvent& stopping)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto sent = ::send (client.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);

        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (stopping.wait (0))
                return false;

            client.waitUntilReady (false, 100);
            continue;
        }

        if (sent <= 0)
            return false;

        bytes += sent;
        size -= (size_t) sent;
    }

    return true;
}

/** An HTTP server on 127.0.0.1 at a port the system chooses. It takes one connection at a
    time, records its request line and lets a handler answer it. */
class LoopbackServer : private juce::Thread
{
public:
    /** Answers one connection whose request head (up to the blank line) has been read; it may
        wait on `stopping`, which is signalled when the server shuts down. */
    using Handler = std::function<void (juce::StreamingSocket& client, const juce::String& head,
                                        const juce::WaitableEvent& stopping)>;

    explicit LoopbackServer (Handler handlerToUse)
        : juce::Thread ("loopback server"), handler (std::move (handlerToUse))
    {
        listening = listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        stopping.signal();
        listener.close();
        stopThread (-1);
    }

    bool isListening() const    { return listening; }

    juce::String getBaseAddress() const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
    }

    juce::StringArray getRequestLines() const
    {
        const juce::ScopedLock sl (lock);
        return requestLines;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr || threadShouldExit())
                break;

            const auto head = readHead (*client);

            {
                const juce::ScopedLock sl (lock);
                requestLines.add (head.upToFirstOccurrenceOf ("\r\n", false, false));
            }

            handler (*client, head, stopping);
        }
    }

    juce::String readHead (juce::StreamingSocket& client) const
    {
        juce::MemoryOutputStream head;

        while (! threadShouldExit() && head.getDataSize() < 8192
               && ! head.toString().contains ("\r\n\r\n"))
        {
            if (client.waitUntilReady (true, 50) != 1)
                continue;

            char buffer[1024];
            const auto received = client.read (buffer, (int) sizeof (buffer), false);

            if (received <= 0)
                break;

            head.write (buffer, (size_t) received);
        }

        return head.toString();
    }

    Handler handler;
    juce::StreamingSocket listener;
    bool listening = false;
    juce::WaitableEvent stopping { true };
    juce::CriticalSection lock;
    juce::StringArray requestLines;
};

/** Answers with this status and body, and closes the connection; without a length the end
    of the body is where the connection closes. */
inline LoopbackServer::Handler answer (int status, const juce::String& body, bool announceLength = true,
                                       const juce::String& extraHeaders = {})
{
    return [=] (juce::StreamingSocket& client, const juce::String&, const juce::WaitableEvent& stopping)
    {
        juce::String head ("HTTP/1.1 " + juce::String (status) + " Reply\r\n"
                           "Content-Type: text/xml\r\nConnection: close\r\n" + extraHeaders);

        if (announceLength)
            head << "Content-Length: " << (int) body.getNumBytesAsUTF8() << "\r\n";

        head << "\r\n";
        sendAll (client, head.toRawUTF8(), head.getNumBytesAsUTF8(), stopping)
            && sendAll (client, body.toRawUTF8(), body.getNumBytesAsUTF8(), stopping);
    };
}

/** Reads the request and then says nothing until the server shuts down. */
inline void neverAnswer (juce::StreamingSocket&, const juce::String&, const juce::WaitableEvent& stopping)
{
    stopping.wait();
}

/** Waits, without running the message loop, until the server has taken this many requests. */
inline bool waitForRequests (const LoopbackServer& server, int count)
{
    for (int waited = 0; server.getRequestLines().size() < count; waited += 10)
    {
        if (waited > 10000)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}
