// The small pieces of a session, one at a time.
#include <call/Call.h>
#include <call/Failure.h>
#include <call/ThreadState.h>
#include <connection/Pace.h>
#include <connection/Replies.h>
#include <operation/LineSplitter.h>
#include <request/Certificates.h>
#include <request/Digest.h>
#include <request/HostKey.h>
#include <request/OptionsCheck.h>
#include <request/Target.h>
#include <request/Text.h>

#include "server/Certificates.h"
#include "support/Certificates.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

namespace {

using namespace session;

Target targetOf(const std::string& url, std::uint32_t port = 0)
{
    SFtpRequest request;
    request.remotePath = url;
    request.port = port;
    return Target(request);
}

} // namespace

TEST(Target, HasTheUrlsParts)
{
    const Target file = targetOf("ftp://user:word@host:2121/a%20b/c d.bak");
    EXPECT_EQ("ftp://host:2121/a%20b/c%20d.bak", file.url());
    EXPECT_EQ("ftp://host:2121/a%20b/c%20d.bak/", file.directoryUrl());
    EXPECT_EQ("ftp://host:2121/a%20b/", file.parentUrl());
    EXPECT_EQ("c d.bak", file.name());
    EXPECT_EQ("x", file.commandPath("x"));
    EXPECT_FALSE(file.isDirectory());

    const Target directory = targetOf("sftp://[::1]/a/b/", 2222);
    EXPECT_EQ("sftp://[::1]:2222/a/b/", directory.url());
    EXPECT_EQ("sftp://[::1]:2222/a/", directory.parentUrl());
    EXPECT_EQ("b", directory.name());
    EXPECT_EQ("/a/b/x", directory.commandPath("x"));
    EXPECT_EQ("/a/x", directory.commandPathInParent("x"));
    EXPECT_EQ("sftp://[::1]:2222", directory.server());
    EXPECT_EQ("ftp://[fe80::1%25eth0]:21/a", targetOf("ftp://[fe80::1%25eth0]/a").url());

    EXPECT_EQ("below/x", targetOf("sftp://host/~/below/").commandPath("x"));
    EXPECT_EQ("", targetOf("ftps://host").name());
    EXPECT_EQ("ftps://host:990", targetOf("ftps://host").server());
    EXPECT_EQ("ftp://host:21", targetOf("ftp://host").server());
    EXPECT_EQ("sftp://host:22", targetOf("sftp://host").server());
    EXPECT_EQ("ftp://host:21/a%3Fb%20c+d", targetOf("ftp://host/a?b c+d").url());
    EXPECT_EQ("ftp://host:21/a%3F%23", targetOf("ftp:/host/a?#").url());
    EXPECT_EQ("ftp://host:21/%3Fa%3Bb", targetOf("ftp://host?a;b").url());

    for (const std::string url : {"ftp://host/below/a//", "sftp://host/below/a///", "ftp://host//a//"}) {
        EXPECT_EQ("a", targetOf(url).name()) << url;
    }
    EXPECT_EQ("ftp://host:21/below/", targetOf("ftp://host/below/a//").parentUrl());
    EXPECT_EQ("", targetOf("ftp://host//").name());
    EXPECT_EQ("", targetOf("sftp://host/~/").name());
    EXPECT_EQ("sftp://host:22/~/", targetOf("sftp://host/~/").parentUrl());
    EXPECT_EQ("a", targetOf("sftp://host/~/a").name());
    EXPECT_EQ("sftp://host:22/~/", targetOf("sftp://host/~/a").parentUrl());
}

TEST(Replies, EndWithThreeDigitsAndABlank)
{
    Replies replies;
    EXPECT_EQ("", replies.last());
    EXPECT_EQ(0, replies.lastCode());
    replies.add("220-one\r\n");
    EXPECT_EQ("", replies.last());
    replies.add(" 220 two\r\n");
    replies.add("220 three\r\n");
    EXPECT_EQ("220 three", replies.last());
    replies.add("221 four\n");
    EXPECT_EQ("221 four", replies.last());
    replies.add("220 three\r\n");
    replies.add("55 x\r\n");
    replies.add("5500 x\r\n");
    EXPECT_EQ(220, replies.lastCode());
    replies.add("550");
    EXPECT_EQ(550, replies.lastCode());
    EXPECT_EQ(8U, replies.lines().size());
}

TEST(Replies, RefuseFrom400OnUnlessTheyTellOfTheConnection)
{
    const auto refuses = [](const char* line) {
        Replies replies;
        EXPECT_TRUE(replies.add(line));
        return replies.isLastRefusal();
    };
    for (const char* const refusal : {"400 not now", "450 busy", "500 unknown", "552 quota", "599 no"}) {
        EXPECT_TRUE(refuses(refusal)) << refusal;
    }
    for (const char* const other : {"399 go on", "226 done", "421 closing", "426 broken", "522 TLS wanted"}) {
        EXPECT_FALSE(refuses(other)) << other;
    }
}

TEST(Replies, KeepNoMoreThanMayBeWorthReading)
{
    Replies replies;
    for (int i = 0; i < 1001; ++i) {
        replies.add("220-" + std::string(5000, 'x'));
    }
    EXPECT_EQ(1000U, replies.lines().size());
    EXPECT_EQ(4096U, replies.lines().front().size());
    replies.add("550 no");
    EXPECT_EQ("550 no", replies.last());
}

TEST(Replies, TellASize)
{
    EXPECT_EQ(0, sizeInReply("213 0"));
    EXPECT_EQ(9223372036854775807, sizeInReply("213 9223372036854775807"));
    for (const char* const line :
         {"213 ", "213 abc", "213 77 bytes", "213 -5", "213 9223372036854775808", "214 5", ""}) {
        EXPECT_EQ(-1, sizeInReply(line)) << line;
    }
}

TEST(Pace, KeepsARate)
{
    using std::chrono::seconds;
    Pace pace(10);
    const auto before = Call::Clock::now();
    const auto first = pace.after(1000);
    EXPECT_LE(before + seconds(100), first);
    EXPECT_GE(Call::Clock::now() + seconds(100), first);
    EXPECT_EQ(first + seconds(30), pace.after(300));
}

TEST(Pace, CatchesUpWithNoPause)
{
    using std::chrono::milliseconds;
    Pace pace(1000);
    std::this_thread::sleep_until(pace.after(1) + milliseconds(500));
    const auto now = Call::Clock::now();
    EXPECT_LE(now, pace.after(100)) << "500 bytes were not moved meanwhile";
}

TEST(Pace, MovesHalfASecondsBytesAtOnce)
{
    EXPECT_EQ(1U, Pace(1).most(10));
    EXPECT_EQ(9U, Pace(18).most(10));
    EXPECT_EQ(10U, Pace(20).most(10));
    EXPECT_EQ(10U, Pace((1ULL << 63U) - 1).most(10));
}

// libcurl may end a transfer a millisecond before its limit; which limit it was would not be known then.
TEST(Call, IsNotOverForLibcurlBeforeItIs)
{
    using std::chrono::milliseconds;
    const StopSwitch stop;
    SessionOptions options;
    options.callTimeout = milliseconds(10000);
    const auto begin = Call::Clock::now();
    const Call call(options, stop);
    const milliseconds left = call.timeLeft().value();
    const auto passed = Call::Clock::now() - begin;
    EXPECT_GE(left - milliseconds(1) + passed, options.callTimeout);
    EXPECT_LE(left - milliseconds(1), options.callTimeout);
    options.callTimeout = milliseconds(std::numeric_limits<std::int32_t>::max());
    EXPECT_LE(call.timeLeft().value(), options.callTimeout);
}

TEST(LineSplitter, MakesLinesOfPieces)
{
    std::string lines;
    LineSplitter splitter([&lines](std::string_view line) { lines += "[" + std::string(line) + "]"; });
    const DataSink sink = splitter.sink();
    for (const char* const piece : {"a", "b\r", "\nc\n\nd", "e\rf"}) {
        sink(piece, std::char_traits<char>::length(piece));
    }
    EXPECT_EQ("[ab][c][]", lines);
    splitter.end();
    splitter.end();
    EXPECT_EQ("[ab][c][][de\rf]", lines);
}

TEST(LineSplitter, RefusesALineWithoutEnd)
{
    LineSplitter splitter([](std::string_view) {});
    const DataSink sink = splitter.sink();
    const std::string much(1024 * 1024, 'x');
    sink(much.data(), much.size());
    EXPECT_THROW(sink("x", 1), Failure);
}

TEST(Text, OfALongNameIsCutBetweenCharacters)
{
    std::string name = "n";
    std::string cut = ".n";
    for (int i = 0; i < 150; ++i) {
        name += "\u00e4";
        cut += i < 123 ? "\u00e4" : "";
    }
    EXPECT_EQ(cut + ".parts", hiddenName(name, "parts")); // 254 bytes: one more would be half a character
}

TEST(Text, IsShownWithoutSecretsAndControlBytes)
{
    EXPECT_EQ("a ****\\x0D\\x0A\\x1B\\x7F****", shown("a secret\r\n\x1b\x7fsecret", "secret"));
    EXPECT_EQ("a", shown("a", ""));
    EXPECT_EQ("a%20b%2Fc%C3%A4-._~", percentEncoded("a b/c\xc3\xa4-._~"));
}

TEST(Text, ShowsNoLoginOfAUrl)
{
    SFtpRequest request;
    request.password = "word";
    for (const auto& [url, visible] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ftp://host/a@b", "ftp://host/a@b"},
             {"ftp://user:secret@host/a", "ftp://****@host/a"},
             {"ftp:/user:secret@host/a", "ftp:/****@host/a"},
             {"ftp:///user:secret@host/a", "ftp:///****@host/a"},
             {"user:secret@host/word", "****@host/****"},
         }) {
        request.remotePath = url;
        EXPECT_EQ(visible, shownUrl(request));
    }
}

TEST(Digest, KeepsTextsApart)
{
    const auto of = [](std::initializer_list<const char*> texts) {
        Digest digest;
        for (const char* const text : texts) {
            digest.add(text);
        }
        return digest.value();
    };
    EXPECT_EQ(of({"a", "b"}), of({"a", "b"}));
    EXPECT_NE(of({"ab", ""}), of({"a", "b"}));
}

TEST(HostKey, HasTheFingerprintThatSshKeygenPrints)
{
    EXPECT_EQ("SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0", fingerprintOf("abc"));
    EXPECT_EQ("SHA256:x", withFingerprintName("x="));
    EXPECT_EQ("SHA256:x", withFingerprintName("SHA256:x"));
}

TEST(Options, NameTheFieldThatCannotBe)
{
    const auto complaintAbout = [](void (*spoil)(SessionOptions&)) -> std::string {
        SessionOptions options;
        spoil(options);
        try {
            checkOptions(options);
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "none";
    };
    EXPECT_EQ("none", complaintAbout([](SessionOptions&) {}));
    EXPECT_EQ("SessionOptions: maxConnections must be at least 1",
              complaintAbout([](SessionOptions& each) { each.maxConnections = 0; }));
    EXPECT_EQ("SessionOptions: stallTimeout must be from 0 to 2147483647 milliseconds",
              complaintAbout([](SessionOptions& each) { each.stallTimeout = std::chrono::milliseconds(-1); }));
    EXPECT_EQ("SessionOptions: clientCertificate and clientKey must both be given, or neither",
              complaintAbout([](SessionOptions& each) { each.clientKey = "x"; }));
    EXPECT_EQ("SessionOptions: pinnedPublicKey must begin with \"sha256//\"",
              complaintAbout([](SessionOptions& each) { each.pinnedPublicKey = "x"; }));
    EXPECT_EQ("SessionOptions: proxy must not hold a control byte",
              complaintAbout([](SessionOptions& each) { each.proxy = "x\n"; }));
    EXPECT_EQ("none", complaintAbout([](SessionOptions& each) { each.proxy = "proxy:3128"; }));
    EXPECT_EQ("none", complaintAbout([](SessionOptions& each) { each.proxy = "SOCKS5H://me:%20%7e@[::1]:1080"; }));
    // libcurl's message would repeat all but the last, without which it would connect.
    for (const auto spoil : {+[](SessionOptions& each) { each.proxy = "http://me:hidden@host:99999"; },
                             +[](SessionOptions& each) { each.proxy = "foo://me:hidden@host"; },
                             +[](SessionOptions& each) { each.proxy = "http://me:hid den@host"; },
                             +[](SessionOptions& each) { each.proxy = "http://me:hid@den@host"; },
                             +[](SessionOptions& each) { each.proxy = "http://me:%20%1fhidden@host"; }}) {
        EXPECT_EQ("SessionOptions: proxy must be the URL of an http, https, socks4, socks4a, socks5 or socks5h proxy",
                  complaintAbout(spoil));
    }
    EXPECT_EQ("SessionOptions: knownHostsFile must not hold a control byte",
              complaintAbout([](SessionOptions& each) { each.knownHostsFile = "x\n"; }));
    EXPECT_EQ("SessionOptions: sendRate is too high",
              complaintAbout([](SessionOptions& each) { each.sendRate = 1ULL << 63U; }));
}

TEST(ThreadState, IsAsItWas)
{
    ERR_clear_error();
    ERR_new();
    ERR_set_debug("file", 7, "function");
    ERR_set_error(ERR_LIB_USER, 42, "data");
    errno = ENOTTY;
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    {
        const ThreadState state;
        ERR_new();
        ERR_set_error(ERR_LIB_USER, 43, nullptr);
        errno = 0;
        static_cast<void>(raise(SIGPIPE));
        static_cast<void>(raise(SIGXFSZ));
    }
    EXPECT_EQ(ENOTTY, errno);
    const char* data = nullptr;
    EXPECT_EQ(42, ERR_GET_REASON(ERR_get_error_all(nullptr, nullptr, nullptr, &data, nullptr)));
    EXPECT_STREQ("data", data);
    EXPECT_EQ(0U, ERR_get_error());
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, SIGPIPE), sigismember(&after, SIGPIPE));
    EXPECT_EQ(sigismember(&before, SIGXFSZ), sigismember(&after, SIGXFSZ));
}

// What the host holds back itself still comes to it.
TEST(ThreadState, LeavesASignalThatWasPendingBefore)
{
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        sigset_t own;
        sigemptyset(&own);
        sigaddset(&own, signal);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &own, &before);
        static_cast<void>(raise(signal));
        {
            const ThreadState state;
            static_cast<void>(raise(signal));
        }
        const timespec now = {};
        EXPECT_EQ(signal, sigtimedwait(&own, nullptr, &now));
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}
