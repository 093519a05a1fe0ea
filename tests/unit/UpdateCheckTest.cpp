/*
 * Tests the update check: a request sent to a loopback HTTP server, answered on the check's own
 * thread and passed to the owner on the message thread, then turned into a prompt for start-up or
 * on demand. Each network test starts a LoopbackServer with a handler, runs a check against it and
 * pumps the message loop until the reply is delivered; describe reduces a prompt to one comparable
 * string. Other tests cover silent or oversized answers, redirects, refused connections,
 * cancelling by destroying the check, destroying it from its callback, the bounds on parsed
 * fields, and claiming the start-up check once per model.
 */
#include "LoopbackServer.h"
#include "TestSupport.h"
#include "editor/UpdateCheck.h"
#include "ui/PromptComponent.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace
{
    /** Short enough that a test never waits long for a time-out, long enough for a loaded
        machine to answer on the loopback interface. */
    const BoundedHttpGet::Limits testLimits { 1000, 2000, 64 * 1024 };

    /** The reply that a check of the address delivers on the message thread. */
    UpdateCheck::Reply runCheck (const juce::URL& address, BoundedHttpGet::Limits limits = testLimits)
    {
        // Left empty while no reply has arrived, so a missing delivery stays apart from a default
        // reply.
        std::optional<UpdateCheck::Reply> delivered;
        // The check lives only inside this function and is destroyed on return, after its reply
        // was delivered or the wait gave up.
        UpdateCheck check (address, [&delivered] (const UpdateCheck::Reply& reply) { delivered = reply; }, limits);

        // Far beyond every time-out: a check that is still waiting by then never ends.
        EXPECT_TRUE (pumpUntil ([&] { return delivered.has_value(); }, 20000)) << "no reply delivered";
        // A default reply when nothing arrived; the failed expectation above already reports it.
        return delivered.value_or (UpdateCheck::Reply {});
    }

    juce::URL checkAddressAt (const LoopbackServer& server)
    {
        return juce::URL (server.getBaseAddress() + "/license/checkforupdate/ID?currentVersion=1.0.0");
    }

    /** A prompt as one comparable text: "nothing", or the buttons and the lines. */
    std::string describe (const UpdateCheck::Prompt& prompt)
    {
        // A prompt that is not shown is reduced to "nothing", whatever buttons or lines it holds.
        if (! prompt.show)
            return "nothing";

        // Offer-download prompts carry two buttons and all others one, so the buttons show which
        // kind of prompt this is.
        juce::String text (prompt.offerDownload ? "DOWNLOAD CANCEL" : "OK");

        for (const auto& line : prompt.lines)
            text << " | " << line;

        return text.toStdString();
    }

    /** The ids of this process's threads. */
    std::set<juce::String> threadIds()
    {
        std::set<juce::String> ids;

        // On Linux each thread of the process has a directory under /proc/self/task named by its
        // thread id.
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            ids.insert (task.getFileName());

        return ids;
    }

    /** Waits, without running the message loop, until every thread started since `before` was
        taken has ended. */
    bool waitForThreadsToEnd (const std::set<juce::String>& before)
    {
        // Polling stops after waitDeadlineMs, and false tells the caller that a new thread
        // outlived it.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitDeadlineMs;
        const auto onlyOld = [&before]
        {
            const auto now = threadIds();
            // std::set keeps ids sorted, as std::includes needs; true means every thread alive now
            // was already alive before.
            return std::includes (before.begin(), before.end(), now.begin(), now.end());
        };

        while (! onlyOld())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (5);
        }

        return true;
    }

    // A success reply for version 1.2.0 whose message spans two lines split by CRLF.
    const juce::String updateReply ("<?xml version=\"1.0\"?>\n<Reply Success=\"1\" Version=\"1.2.0\">"
                                    "<Message>Faster exports.\r\nNew themes.</Message></Reply>");
}

TEST (UpdateCheckTest, asksForTheProductAndVersionAtTheServiceAddress)
{
    ScopedTemporaryHome home;
    LoopbackServer server (answer (200, updateReply));
    ASSERT_TRUE (server.isListening());

    AppSettings settings;
    // The check address is built from this base, so the request goes to the loopback server.
    settings.serviceBaseUrl = server.getBaseAddress();
    // The reply is not needed here; only the request line the server recorded is compared.
    runCheck (settings.getUpdateCheckUrl());

    EXPECT_EQ (server.getRequestLines(),
               juce::StringArray ("GET /license/checkforupdate/6F1C2A4E-3B7D-4E58-9A0C-D2E47B91F365?currentVersion=1.0.0 HTTP/1.1"));
}

TEST (UpdateCheckTest, whatARepliedDocumentShowsAtStartUpAndOnDemand)
{
    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        std::string atStartUp, onDemand;
    };

    // The prompt for the update: a heading with the version, then one line per message line.
    const std::string update = "DOWNLOAD CANCEL | There is a new update available, v1.2.0 | Faster exports. | New themes.";

    // Any 2xx status is read and any other status shows nothing. A reply without success shows
    // nothing at start-up but its message with OK on demand. Text that is not XML shows nothing
    // either way. The root element's name is not checked, and a missing Message element still
    // offers the download.
    const Case cases[] = {
        { "new version", 200, updateReply, update, update },
        { "another success status", 203, updateReply, update, update },
        { "no update", 200, "<Reply Success=\"0\" Version=\"1.0.0\"><Message>You run the latest version.</Message></Reply>",
          "nothing", "OK | You run the latest version." },
        { "no update and no message", 200, "<Reply Success=\"false\"/>", "nothing", "OK" },
        { "not XML", 200, "Service unavailable, try again later", "nothing", "nothing" },
        { "empty body", 200, "", "nothing", "nothing" },
        { "404 with an XHTML body", 404,
          "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Not Found</p></body></html>",
          "nothing", "nothing" },
        { "error status with a reply document", 500, updateReply, "nothing", "nothing" },
        { "no Message element", 200, "<Update Success=\"yes\" Version=\"2.0.0\"/>",
          "DOWNLOAD CANCEL | There is a new update available, v2.0.0", "DOWNLOAD CANCEL | There is a new update available, v2.0.0" },
        // The framework's parser alone never returns from an instruction followed by text.
        { "processing instruction inside the message", 200,
          "<Reply Success=\"1\" Version=\"1.2.0\"><Message><?x?>Restart the host.</Message></Reply>",
          "DOWNLOAD CANCEL | There is a new update available, v1.2.0 | Restart the host.",
          "DOWNLOAD CANCEL | There is a new update available, v1.2.0 | Restart the host." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server (answer (c.status, c.body));
        ASSERT_TRUE (server.isListening());

        const auto reply = runCheck (checkAddressAt (server));

        // false asks for the start-up prompt, true for the one shown on demand.
        EXPECT_EQ (describe (UpdateCheck::promptFor (reply, false)), c.atStartUp);
        EXPECT_EQ (describe (UpdateCheck::promptFor (reply, true)), c.onDemand);
    }
}

TEST (UpdateCheckTest, aRequestThatCannotCompleteEndsInNoReply)
{
    // About 1 MiB of message, far over the 64 KiB body limit in testLimits.
    const auto megabyteReply = "<Reply Success=\"1\" Version=\"9.9.9\"><Message>"
                               + juce::String::repeatedString ("x", 1 << 20) + "</Message></Reply>";

    // Whatever comes from elsewhere would show an update if it were taken.
    const auto redirect = [] (juce::StreamingSocket& client, const juce::String& head, const juce::WaitableEvent& stopping)
    {
        if (head.startsWith ("GET /elsewhere"))
            answer (200, updateReply) (client, head, stopping);
        else
            answer (302, {}, true, "Location: /elsewhere\r\n") (client, head, stopping);
    };

    const struct
    {
        const char* name;
        LoopbackServer::Handler handler;
        // One request in every case, so the check sends no request to a redirect's Location.
        int expectedRequests;
    } cases[] = {
        { "a server that never answers", neverAnswer, 1 },
        { "a 1 MiB body announced by its length", answer (200, megabyteReply, true), 1 },
        { "a 1 MiB body without a length", answer (200, megabyteReply, false), 1 },
        { "a redirect", redirect, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server (c.handler);
        ASSERT_TRUE (server.isListening());

        const auto reply = runCheck (checkAddressAt (server));

        // Every one of these endings leaves no parsed document.
        EXPECT_FALSE (reply.isXml);
        EXPECT_EQ (describe (UpdateCheck::promptFor (reply, true)), "nothing");

        // A check that gave up on a silent server may end before the server's thread has
        // recorded the request; one that was answered, or followed a redirect, ends after.
        EXPECT_TRUE (waitForRequests (server, c.expectedRequests)) << "the server took no request";
        EXPECT_EQ (server.getRequestLines().size(), c.expectedRequests);
    }
}

TEST (UpdateCheckTest, aRefusedConnectionEndsInNoReply)
{
    juce::String address;

    {
        // A port that was just free: nothing listens there once the listener is gone.
        juce::StreamingSocket listener;
        ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
        // The listener closes when the block ends, so a check sent to this port finds nothing
        // listening.
        address = "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/license/checkforupdate/ID";
    }

    const auto reply = runCheck (juce::URL (address));

    EXPECT_FALSE (reply.isXml);
    EXPECT_EQ (describe (UpdateCheck::promptFor (reply, true)), "nothing");
}

TEST (UpdateCheckTest, destroyingTheCheckCancelsTheRequestAndDropsItsReply)
{
    // One server that never answers for the cancelled request and one that answers for the reply
    // that is dropped.
    LoopbackServer silent (neverAnswer);
    LoopbackServer prompt (answer (200, updateReply));
    ASSERT_TRUE (silent.isListening() && prompt.isListening());

    int deliveries = 0;
    const auto count = [&deliveries] (const UpdateCheck::Reply&) { ++deliveries; };

    // Time-outs far longer than the bound below: only the cancel can end this request so soon.
    auto waiting = std::make_unique<UpdateCheck> (checkAddressAt (silent), count, BoundedHttpGet::Limits { 60000, 60000, 64 * 1024 });
    // The request has reached the server, so cancelling interrupts a request that is in flight.
    ASSERT_TRUE (waitForRequests (silent, 1));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    waiting.reset();
    // Ten seconds against 60 s time-outs: destruction returned because the request was cancelled,
    // not because it timed out.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);

    // This reply is on its way to the message thread when its check dies: the check's thread
    // posts it and ends, while the message loop does not run. Nothing may reach the owner.
    const auto threadsBefore = threadIds();
    auto answered = std::make_unique<UpdateCheck> (checkAddressAt (prompt), count, testLimits);
    ASSERT_TRUE (waitForRequests (prompt, 1));
    // The check's thread has ended, so its reply was already posted to the message thread before
    // the check is destroyed below.
    ASSERT_TRUE (waitForThreadsToEnd (threadsBefore)) << "the check's thread never ended";
    answered.reset();

    // Running the posted messages now shows that neither check's reply reaches the callback after
    // its check is gone.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (deliveries, 0);
}

TEST (UpdateCheckTest, theOwnerMayDestroyTheCheckFromItsCallback)
{
    LoopbackServer server (answer (200, updateReply));
    ASSERT_TRUE (server.isListening());

    std::unique_ptr<UpdateCheck> check;
    juce::String version;
    check = std::make_unique<UpdateCheck> (checkAddressAt (server), [&] (const UpdateCheck::Reply& reply)
    {
        // The callback destroys the check that is calling it and then still reads the reply, so
        // the reply must stay readable after the check is destroyed.
        check.reset();
        version = reply.version;
    }, testLimits);

    // The reset inside the callback is what ends the wait.
    EXPECT_TRUE (pumpUntil ([&] { return check == nullptr; }, 20000));
    EXPECT_EQ (version, "1.2.0");
}

TEST (UpdateCheckTest, successReadsTheFirstCharacterOfTheAttribute)
{
    // A value starting with 1, t, T, y or Y counts as success; " 1" passes, so leading spaces are
    // skipped. An empty or missing attribute fails, and so does the lower-case name "success".
    const std::pair<const char*, bool> cases[] = {
        { "Success=\"1\"", true }, { "Success=\"true\"", true }, { "Success=\"T\"", true },
        { "Success=\"yes\"", true }, { "Success=\"Y\"", true }, { "Success=\" 1\"", true },
        { "Success=\"0\"", false }, { "Success=\"false\"", false }, { "Success=\"no\"", false },
        { "Success=\"2\"", false }, { "Success=\"\"", false }, { "", false }, { "success=\"1\"", false },
    };

    for (const auto& [attribute, expected] : cases)
    {
        SCOPED_TRACE (attribute);
        // readReply parses text directly, so these cases need no server.
        const auto reply = UpdateCheck::readReply ("<Reply " + juce::String (attribute) + " Version=\"1.2.0\"/>");

        EXPECT_TRUE (reply.isXml);
        EXPECT_EQ (reply.success, expected);
    }
}

TEST (UpdateCheckTest, theMessageIsSplitIntoNonEmptyLinesAndEveryPartIsBounded)
{
    // The message splits on CR, LF and CRLF and empty lines are dropped, while a line holding only
    // a space is kept.
    const auto split = UpdateCheck::readReply ("<Reply><Message>\r\nfirst\r\n\r\nsecond\rthird\n \n</Message></Reply>");
    EXPECT_EQ (split.messageLines, juce::StringArray ("first", "second", "third", " "));

    juce::String lines;

    // Forty lines of 1000 digits each, far beyond the line-count and line-length caps.
    for (int i = 0; i < 40; ++i)
        lines << juce::String::repeatedString (juce::String (i % 10), 1000) << "\n";

    // A 200-character version, longer than maxVersionLength.
    const auto capped = UpdateCheck::readReply ("<Reply Success=\"1\" Version=\"" + juce::String::repeatedString ("9.", 100)
                                                + "\"><Message>" + lines + "</Message></Reply>");

    // The framework's reader recurses once per level: this depth overflows the stack.
    EXPECT_FALSE (UpdateCheck::readReply (juce::String::repeatedString ("<a>", 100000)).isXml);

    EXPECT_EQ (capped.version.length(), UpdateCheck::maxVersionLength);
    ASSERT_EQ (capped.messageLines.size(), UpdateCheck::maxMessageLines);

    for (int i = 0; i < capped.messageLines.size(); ++i)
        EXPECT_EQ (capped.messageLines[i], juce::String::repeatedString (juce::String (i % 10), UpdateCheck::maxLineLength));
}

TEST (UpdateCheckTest, anUpdateShowsItsHeadingAndEveryMessageLineItKeptInTheTenRowsOfThePrompt)
{
    juce::String message;

    // Twelve message lines, more than the prompt's rows can show.
    for (int i = 1; i <= 12; ++i)
        message << "Line " << i << "\n";

    const auto reply = UpdateCheck::readReply ("<Reply Success=\"1\" Version=\"1.2.0\"><Message>" + message + "</Message></Reply>");
    const auto shown = UpdateCheck::promptFor (reply, true);

    EXPECT_EQ (shown.lines.joinIntoString (" | "), "There is a new update available, v1.2.0 | Line 1 | Line 2 | Line 3 | Line 4"
                                                   " | Line 5 | Line 6 | Line 7 | Line 8 | Line 9");
    EXPECT_LE (shown.lines.size(), PromptComponent::maxRows);
}

TEST (UpdateCheckTest, theStartUpCheckRunsOncePerModelWhileTheSettingAsksForIt)
{
    ScopedTemporaryHome home;
    AppSettings settings;

    settings.checkForUpdates = false;
    // With the setting off the start-up check is never claimed.
    EXPECT_FALSE (UpdateCheck::claimStartUpCheck (settings));

    settings.checkForUpdates = true;
    EXPECT_TRUE (UpdateCheck::claimStartUpCheck (settings));
    // Only the first claim succeeds; it sets updateChecked, which stops every later claim on the
    // same model.
    EXPECT_FALSE (UpdateCheck::claimStartUpCheck (settings));
    EXPECT_TRUE (settings.updateChecked);
}
