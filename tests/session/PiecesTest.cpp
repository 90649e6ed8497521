// The small pieces of a session, one at a time.
#include <call/Failure.h>
#include <call/ThreadState.h>
#include <connection/Replies.h>
#include <files/LocalFiles.h>
#include <operation/LineSplitter.h>
#include <request/Certificates.h>
#include <request/Digest.h>
#include <request/HostKey.h>
#include <request/OptionsCheck.h>
#include <request/Target.h>
#include <request/Text.h>

#include "server/Certificates.h"
#include "support/Certificates.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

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

// What a TLS context gets of these.
std::string serialsOf(const Trust& trust)
{
    const certificates::Context context(SSL_CTX_new(TLS_client_method()));
    return trustIn(context.get(), trust) ? certificates::serialsIn(context.get()) : "no memory";
}

TEST(CertificateReader, AnswersEachTextAsItIs)
{
    const certificates::Certificate one = certificates::make(1);
    const certificates::Certificate other = certificates::make(2);
    CertificateReader reader;
    for (X509* const each : {one.get(), one.get(), other.get()}) {
        for (const std::string& text :
             {certificates::pemOf(each), certificates::derOf(each), certificates::derOf(each)}) {
            const Trust trust = reader.trusted(text);
            EXPECT_EQ(certificates::pemOf(each), trust.pem);
            EXPECT_EQ(each == other.get() ? "2 " : "1 ", serialsOf(trust));
        }
        EXPECT_EQ("", reader.trusted("").pem);
        EXPECT_EQ(nullptr, reader.trusted("").certificates);
        for (const char* const none : {"none", "no certificate"}) {
            try {
                reader.trusted(none);
                ADD_FAILURE() << none;
            } catch (const Failure& failure) {
                EXPECT_EQ(CURLE_SSL_CACERT_BADFILE, failure.code());
            }
        }
    }
}

TEST(CertificateReader, KeepsTheCertificatesOfTheLastText)
{
    const std::string text = certificates::pemOf(certificates::make(1).get());
    CertificateReader reader;
    const Trust trust = reader.trusted(text);
    EXPECT_EQ(trust.certificates, reader.trusted(text).certificates);
    EXPECT_NE(trust.certificates, reader.trusted(text + text).certificates);
}

TEST(CertificateReader, TrustsAllOfSeveralCertificates)
{
    const std::string text =
        certificates::pemOf(certificates::make(1).get()) + certificates::pemOf(certificates::make(2).get());
    EXPECT_EQ("1 2 ", serialsOf(CertificateReader().trusted(text)));
}

TEST(CertificateReader, LeavesAKeyAmongTheCertificatesAside)
{
    const testserver::Certificate server = testserver::CertificateAuthority().issue();
    const std::string alone = serialsOf(CertificateReader().trusted(server.certificatePem));
    EXPECT_NE("", alone);
    EXPECT_EQ(alone, serialsOf(CertificateReader().trusted(server.certificatePem + server.privateKeyPem)));
}

TEST(CertificateReader, RefusesACertificateThatCannotBeReadBehindAnother)
{
    const std::string text = certificates::pemOf(certificates::make(1).get());
    try {
        CertificateReader().trusted(text + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_EQ(CURLE_SSL_CACERT_BADFILE, failure.code());
        EXPECT_STREQ(
            "Problem with the SSL CA cert (path? access rights?): one of the certificates in caCert cannot be read",
            failure.what());
    }
}

TEST(CertificateReader, TakesDerThatHoldsTheWordsOfPem)
{
    const testserver::CertificateAuthority authority("-----BEGIN CERTIFICATE-----");
    EXPECT_EQ(authority.certificatePem(), CertificateReader().trusted(authority.certificateDer()).pem);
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
    }
    EXPECT_EQ(ENOTTY, errno);
    const char* data = nullptr;
    EXPECT_EQ(42, ERR_GET_REASON(ERR_get_error_all(nullptr, nullptr, nullptr, &data, nullptr)));
    EXPECT_STREQ("data", data);
    EXPECT_EQ(0U, ERR_get_error());
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, SIGPIPE), sigismember(&after, SIGPIPE));
}

constexpr std::int64_t kFiveGibibytes = 5368709120;

class Arriving : public testing::Test
{
protected:
    std::string path(const std::string& name) const { return folder.file(name); }
    long files() const { return std::distance(std::filesystem::directory_iterator(path("")), {}); }

    TemporaryFolder folder;
    SessionOptions options;
    StopSwitch stop;
    Call call{options, stop};
};

TEST_F(Arriving, TakesItsPlaceOrLeavesNothing)
{
    writeFile(path("a"), "before");
    chmod(path("a").c_str(), 0640);
    {
        ArrivingFile file(path("a"), call);
        file.write("after", 5);
    }
    EXPECT_EQ("before", contentOf(path("a")));
    EXPECT_EQ(1, files());
    {
        ArrivingFile file(path("a"), call);
        file.write("after", 5);
        file.takePlace(true);
    }
    EXPECT_EQ("after", contentOf(path("a")));
    EXPECT_EQ(1, files());
    struct stat status = {};
    stat(path("a").c_str(), &status);
    EXPECT_EQ(0640U, status.st_mode & 07777U);
}

TEST_F(Arriving, WaitsForAPipesOtherEndAsLongAsTheCallMay)
{
    ASSERT_EQ(0, mkfifo(path("p").c_str(), 0600));
    {
        const int reader = open(path("p").c_str(), O_RDONLY | O_NONBLOCK);
        ArrivingFile file(path("p"), call);
        file.write("bytes", 5);
        file.takePlace(true);
        char read_[6] = {};
        EXPECT_EQ(5, read(reader, read_, sizeof read_));
        EXPECT_STREQ("bytes", read_);
        stop.turnOn();
        const std::string more(1 << 20, 'x'); // no pipe holds so much
        EXPECT_THROW(file.write(more.data(), more.size()), Failure);
        close(reader);
    }
    try {
        ArrivingFile file(path("p"), call);
        ADD_FAILURE() << "nobody reads";
    } catch (const Failure& failure) {
        EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, failure.code());
        EXPECT_NE(std::string::npos, std::string(failure.what()).find("nobody read from localPath " + path("p")));
    }
    EXPECT_EQ(1, files());
}

// Where a long has 32 bits too.
TEST_F(Arriving, GoesOnBehindFiveGibibytes)
{
    {
        ArrivingFile file(path("a"), call, "version");
        file.write("x", 1);
    }
    ASSERT_EQ(1, files());
    std::filesystem::resize_file(*std::filesystem::directory_iterator(path("")), kFiveGibibytes);
    {
        ArrivingFile file(path("a"), call, "version");
        EXPECT_EQ(kFiveGibibytes, file.size());
        file.write("end", 3);
        EXPECT_EQ(std::string("\0\0end", 5), file.end(5));
        file.takePlace(false);
    }
    EXPECT_EQ(static_cast<std::uintmax_t>(kFiveGibibytes) + 3, std::filesystem::file_size(path("a")));
}

TEST(LeavingFile, MayHoldFiveGibibytes)
{
    const TemporaryFolder folder;
    writeFile(folder.file("a"), "begin");
    std::filesystem::resize_file(folder.file("a"), kFiveGibibytes);
    {
        std::fstream stream(folder.file("a"), std::ios::in | std::ios::out);
        stream.seekp(kFiveGibibytes - 3);
        stream << "end";
    }
    const LeavingFile file(folder.file("a"));
    EXPECT_EQ(kFiveGibibytes, file.size());
    EXPECT_EQ("nd", file.part(kFiveGibibytes - 2, 5));
    ASSERT_TRUE(file.seek(kFiveGibibytes - 3));
    std::string bytes(5, '.');
    EXPECT_EQ(3U, file.read(bytes.data(), bytes.size()));
    EXPECT_EQ("end..", bytes);
}

// Nobody can open it, ever: there is nothing to wait for.
TEST_F(Arriving, DoesNotWaitForASocket)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    path("s").copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    EXPECT_THROW(ArrivingFile(path("s"), call), Failure);
    close(listener);
}

TEST_F(Arriving, FollowsALink)
{
    writeFile(path("a"), "before");
    std::filesystem::create_symlink("a", path("l"));
    ArrivingFile file(path("l"), call);
    file.write("after", 5);
    file.takePlace(true);
    EXPECT_EQ("after", contentOf(path("a")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("l")));
}

TEST_F(Arriving, NamesWhatCannotBeWritten)
{
    std::filesystem::create_directory(path("d"));
    for (const std::string& where : {path("d"), path("no/such")}) {
        try {
            ArrivingFile file(where, call);
            ADD_FAILURE() << where;
        } catch (const Failure& failure) {
            EXPECT_EQ(CURLE_WRITE_ERROR, failure.code());
            EXPECT_NE(std::string::npos, std::string(failure.what()).find(where)) << failure.what();
        }
    }
}
