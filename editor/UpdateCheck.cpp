/*
 * Runs one HTTP GET on a thread of its own as soon as the check is built, turns the body into a
 * Reply, and posts it to the message thread with callAsync, where deliver calls the owner's
 * callback at most once, since it empties onReply first. The destructor clears the shared alive
 * flag before stopping the thread, so a delivery already queued finds it false and does nothing.
 * readReply and promptFor are static steps without state: the first caps what comes from outside,
 * the second turns a Reply into what the prompt shows.
 */
#include "editor/UpdateCheck.h"
#include "core/plugin/AppSettings.h"
#include "core/util/XmlInput.h"

namespace
{
    /** The non-empty pieces between carriage returns and line feeds, as many and as long as the
        prompt can show. */
    juce::StringArray messageLinesOf (const juce::String& text)
    {
        juce::StringArray lines;

        for (const auto& piece : juce::StringArray::fromTokens (text, "\r\n", {}))
        {
            // Checked before adding, so the loop stops at the cap; skipped empty pieces do not
            // count towards it.
            if (lines.size() == UpdateCheck::maxMessageLines)
                break;

            // Each CR and each LF is a break of its own, so "a\r\nb" yields an empty piece between
            // the two lines; it is dropped here.
            if (piece.isNotEmpty())
                lines.add (piece.substring (0, UpdateCheck::maxLineLength));
        }

        return lines;
    }
}

UpdateCheck::UpdateCheck (const juce::URL& address, std::function<void (const Reply&)> onReplyToCall,
                          BoundedHttpGet::Limits limits)
    : juce::Thread ("Zelk update check"),
      request (address, limits),
      onReply (std::move (onReplyToCall))
{
    JUCE_ASSERT_MESSAGE_THREAD
    startThread();
}

UpdateCheck::~UpdateCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD
    *alive = false;
    signalThreadShouldExit();
    // Unblocks perform, so that stopThread, which waits here with no time limit, returns.
    request.cancel();
    stopThread (-1);
}

UpdateCheck::Reply UpdateCheck::readReply (const juce::String& body)
{
    Reply reply;
    const auto root = XmlInput::parse (body);

    // No document leaves isXml false, and promptFor then shows nothing.
    if (root == nullptr)
        return reply;

    reply.isXml = true;
    reply.success = root->getBoolAttribute ("Success");
    reply.version = root->getStringAttribute ("Version").substring (0, maxVersionLength);

    if (const auto* message = root->getChildByName ("Message"))
        reply.messageLines = messageLinesOf (message->getAllSubText());

    return reply;
}

UpdateCheck::Prompt UpdateCheck::promptFor (const Reply& reply, bool manual)
{
    Prompt prompt;

    // For example, success false with manual true goes on and shows only the message lines, with
    // just OK.
    if (! reply.isXml || (! reply.success && ! manual))
        return prompt;

    prompt.show = true;
    prompt.offerDownload = reply.success;

    if (reply.success)
        prompt.lines.add ("There is a new update available, v" + reply.version);

    prompt.lines.addArray (reply.messageLines);
    return prompt;
}

bool UpdateCheck::claimStartUpCheck (AppSettings& settings)
{
    // Returns true once: the flag is set here, so a second call with the same settings returns
    // false.
    if (! settings.checkForUpdates || settings.updateChecked)
        return false;

    settings.updateChecked = true;
    return true;
}

void UpdateCheck::run()
{
    const auto body = request.perform();
    const auto reply = body.has_value() ? readReply (juce::String::createStringFromData (body->getData(), (int) body->getSize()))
                                        : Reply {};

    // The destructor has signalled, so nothing is posted.
    if (threadShouldExit())
        return;

    // The lambda holds its own share of the flag, so it can still read it after this object is
    // gone.
    juce::MessageManager::callAsync ([this, stillAlive = alive, reply]
    {
        if (*stillAlive)
            deliver (reply);
    });
}

void UpdateCheck::deliver (const Reply& reply)
{
    // The owner may destroy this check from inside its callback: nothing of it is used after.
    const auto callback = std::exchange (onReply, nullptr);

    if (callback)
        callback (reply);
}
