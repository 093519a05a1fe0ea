#pragma once

#include "editor/BoundedHttpGet.h"
#include "ui/PromptComponent.h"
#include <functional>
#include <memory>

class AppSettings;

/** Asks the maker's web service whether a newer version exists, and decides what the editor
    shows from the answer.

    The request runs on a thread of its own, so the host's window never waits for the network;
    the reply comes back on the message thread through the callback, unless this object died
    first. The owner (the editor, or the model so that the answer outlives the editor) builds
    and destroys it on the message thread; destroying it cancels a request in flight and waits
    only for libcurl to let go of the connection.

    The reply is an XML document whose root element carries "Success" and "Version" and holds a
    "Message" element. Everything taken from it is capped, since it comes from outside. */
class UpdateCheck : private juce::Thread
{
public:
    /** What the service answered, as plain values. */
    struct Reply
    {
        /** False for no reply at all, an error status or a body that is no XML document. */
        bool isXml = false;
        bool success = false;
        juce::String version;
        /** The first non-empty lines of "Message", split at CR and LF; the rest is dropped. */
        juce::StringArray messageLines;
    };

    /** What the editor shows for a reply, titled "Check For Updates". */
    struct Prompt
    {
        bool show = false;
        /** The reply reported an update: OK reads "DOWNLOAD", CANCEL is shown, and OK opens the
            download page. Otherwise only OK is shown, and it opens nothing. */
        bool offerDownload = false;
        juce::StringArray lines;
    };

    /** As many lines as the prompt shows below the heading of an update, so every line kept
        is shown. */
    static constexpr int maxMessageLines = PromptComponent::maxRows - 1;
    static constexpr int maxLineLength = 200;
    static constexpr int maxVersionLength = 32;

    /** Starts the request at once. onReply runs once on the message thread, also when the
        request failed (then with an empty Reply); the check may be destroyed inside it. */
    UpdateCheck (const juce::URL& address, std::function<void (const Reply&)> onReply,
                 BoundedHttpGet::Limits limits = {});
    ~UpdateCheck() override;

    /** The reply in a body: any text, hostile ones included, in bounded time. */
    static Reply readReply (const juce::String& body);

    /** The check at start-up shows something only when an update is available; one the user
        asked for also shows the service's message when there is none. A reply that is not XML
        shows nothing either way. */
    static Prompt promptFor (const Reply& reply, bool manual);

    /** True once per model when the settings ask for a check at start-up: the first editor of a
        processor to show runs it, when it first shows; the editors after it do not. */
    static bool claimStartUpCheck (AppSettings& settings);

private:
    void run() override;
    void deliver (const Reply& reply);

    BoundedHttpGet request;
    std::function<void (const Reply&)> onReply;
    /** Shared with the reply on its way to the message thread; cleared when this object dies. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UpdateCheck)
};
