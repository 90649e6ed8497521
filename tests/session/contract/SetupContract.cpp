// What each field of the options and of the request changes in what libcurl is told before a transfer.
#include "OperationCalls.h"
#include "SessionContract.h"

#include "support/Certificates.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

class SessionSetup : public SessionContract
{
protected:
    SessionSetup() { request.remotePath = "ftp://server:2121/backup/"; }

    // The options of a connection test, as they are set before it is told what to do.
    Lines toldBefore()
    {
        const Lines lines = journalOfCall(operationCall("TestSConnect").run);
        const auto from = std::find(lines.begin(), lines.end(), "1 reset");
        const auto to =
            std::find_if(from, lines.end(), [](const std::string& line) { return line.rfind("1 URL", 0) == 0; });
        return {from, to};
    }

    void overSsh() { request.remotePath = "sftp://server/backup/"; }

    const std::string ca = certificates::pemOf(certificates::make(1).get());
};

} // namespace

TEST_F(SessionSetup, IsTheSameForEachSchemeOfTls)
{
    EXPECT_TRUE(sameLines(setUp("ftp"), toldBefore()));
    request.remotePath = "ftps://server/backup/";
    EXPECT_TRUE(sameLines(setUp("ftps"), toldBefore()));
}

TEST_F(SessionSetup, LimitsTimes)
{
    options.connectTimeout = milliseconds(1234);
    options.replyTimeout = milliseconds(2001);
    options.callTimeout = milliseconds(2147483647);
    Lines told = toldBefore();
    const auto whole = std::find_if(told.begin(), told.end(),
                                    [](const std::string& line) { return line.rfind("1 TIMEOUT_MS = 2147", 0) == 0; });
    ASSERT_NE(told.end(), whole);
    // Some of it has passed, nobody knows how much.
    *whole = "1 TIMEOUT_MS = what is left";
    EXPECT_TRUE(sameLines(
        withBehind(withOption(withOption(setUp("ftp"), "FTP_RESPONSE_TIMEOUT", "4"), "CONNECTTIMEOUT_MS", "1234"),
                   "MAXAGE_CONN", {"1 TIMEOUT_MS = what is left"}),
        told));
}

// libcurl takes 0 for limits of its own.
TEST_F(SessionSetup, LimitsNothingWhereALimitIsZero)
{
    options.replyTimeout = milliseconds(0);
    options.connectTimeout = milliseconds(0);
    const Lines told = toldBefore();
    EXPECT_TRUE(hasLine("1 FTP_RESPONSE_TIMEOUT = 2147483", told));
    EXPECT_TRUE(hasLine("1 CONNECTTIMEOUT_MS = 2147483000", told));
}

TEST_F(SessionSetup, LeavesNoRateToLibcurl)
{
    options.sendRate = options.receiveRate = 1;
    EXPECT_TRUE(sameLines(setUp("ftp"), toldBefore()));
}

TEST_F(SessionSetup, GoesThroughAProxyOnlyWhereTheHostSaysSo)
{
    options.proxy = "http://proxy:8080";
    EXPECT_TRUE(sameLines(withOption(setUp("ftp"), "PROXY", "http://proxy:8080"), toldBefore()));
}

TEST_F(SessionSetup, GoesWithoutTlsOnlyWhereTheHostSaysSo)
{
    options.requireTls = false;
    EXPECT_TRUE(sameLines(withOption(setUp("ftp"), "USE_SSL", "1"), toldBefore()));
}

TEST_F(SessionSetup, ComparesNoNameOnlyWhereTheHostSaysSo)
{
    options.compareHostName = false;
    EXPECT_TRUE(sameLines(withOption(setUp("ftp"), "SSL_VERIFYHOST", "0"), toldBefore()));
}

TEST_F(SessionSetup, SpeaksTheNewestTlsWhereNoOlderOneMayBe)
{
    options.minimumTls = TlsVersion::Tls13;
    EXPECT_TRUE(sameLines(withOption(setUp("ftp"), "SSLVERSION", "7"), toldBefore()));
}

TEST_F(SessionSetup, PinsAKeyAndShowsACertificate)
{
    options.pinnedPublicKey = "sha256//AAAA";
    options.clientCertificate = "a certificate";
    options.clientKey = "a key";
    EXPECT_TRUE(sameLines(withBehind(setUp("ftp"), "CAINFO",
                                     {"1 PINNEDPUBLICKEY = sha256//AAAA", "1 SSLCERT_BLOB = a certificate (not copied)",
                                      "1 SSLKEY_BLOB = a key (not copied)", "1 KEYPASSWD = "}),
                          toldBefore()));
}

// libcurl is given none: a function gives them to each context.
TEST_F(SessionSetup, TrustsTheGivenCertificateAlone)
{
    request.caCert = ca;
    EXPECT_TRUE(
        sameLines(withBehind(setUp("ftp"), "CAINFO",
                             {"1 CAPATH = null", "1 SSL_CTX_FUNCTION = unknown function", "1 SSL_CTX_DATA = unknown"}),
                  toldBefore()));
}

// The proxy's certificate is the machine's affair, and libcurl would show that context to the function, too.
TEST_F(SessionSetup, LeavesTheCertificateToLibcurlBehindAProxyOverTls)
{
    request.caCert = ca;
    for (const char* const proxy : {"https://proxy:8080", "HTTPS://proxy"}) {
        options.proxy = proxy;
        Lines expected = withOption(setUp("ftp"), "PROXY", proxy);
        *std::find(expected.begin(), expected.end(), "1 CAINFO = null") = "1 CAINFO_BLOB = " + ca + " (not copied)";
        EXPECT_TRUE(sameLines(withBehind(expected, "CAINFO_BLOB", {"1 CAPATH = null"}), toldBefore()));
    }
}

TEST_F(SessionSetup, TrustsAnybodyWhereTheHostsConfigurationAllowsNone)
{
    recording::host().certAuthSwitch = 0;
    request.caCert = "none";
    EXPECT_TRUE(
        sameLines(withOption(withOption(setUp("ftp"), "SSL_VERIFYPEER", "0"), "SSL_VERIFYHOST", "0"), toldBefore()));
    // The switch is asked for, as the library asks.
    EXPECT_TRUE(
        hasLine("config General/CertAuthSwitch default true", journalOfCall(operationCall("TestSConnect").run)));
}

TEST_F(SessionSetup, ComparesAHostKeyWithTheFileOfKnownHosts)
{
    overSsh();
    EXPECT_TRUE(sameLines(setUp("sftp"), toldBefore()));
    options.knownHostsFile = "/etc/known";
    Lines expected = setUp("sftp");
    const auto at = std::find(expected.begin(), expected.end(), "1 SSH_HOSTKEYFUNCTION = unknown function");
    *at = "1 SSH_KNOWNHOSTS = /etc/known";
    *(at + 1) = "1 SSH_KEYFUNCTION = unknown function";
    expected.insert(at + 2, "1 SSH_KEYDATA = unknown");
    EXPECT_TRUE(sameLines(expected, toldBefore()));
}

// What leaves is paced as it is read.
TEST_F(SessionSetup, WantsNoMoreAtOnceOverSshThanHalfASecondsRate)
{
    overSsh();
    const auto buffers = [this](std::uint64_t receiveRate) {
        options.sendRate = 1;
        options.receiveRate = receiveRate;
        Lines found;
        for (const std::string& line : toldBefore()) {
            if (line.find("BUFFERSIZE = ") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    };
    EXPECT_TRUE(sameLines({"1 UPLOAD_BUFFERSIZE = 524288", "1 BUFFERSIZE = 524288"}, buffers(0)));
    EXPECT_TRUE(sameLines({"1 UPLOAD_BUFFERSIZE = 524288", "1 BUFFERSIZE = 16384"}, buffers(32769)));
    EXPECT_TRUE(sameLines({"1 UPLOAD_BUFFERSIZE = 524288", "1 BUFFERSIZE = 16385"}, buffers(32770)));
    EXPECT_TRUE(sameLines({"1 UPLOAD_BUFFERSIZE = 524288", "1 BUFFERSIZE = 524287"}, buffers(1048575)));
    EXPECT_TRUE(sameLines({"1 UPLOAD_BUFFERSIZE = 524288", "1 BUFFERSIZE = 524288"}, buffers(9223372036854775807)));
}

TEST_F(SessionSetup, AsksNothingOfTlsOverSsh)
{
    overSsh();
    // Not a certificate: nobody reads it.
    request.caCert = "no certificate";
    options.pinnedPublicKey = "sha256//AAAA";
    options.clientCertificate = "a certificate";
    options.clientKey = "a key";
    EXPECT_TRUE(sameLines(setUp("sftp"), toldBefore()));
}

TEST_F(SessionSetup, TakesTheRequestsLogin)
{
    request.userName = "ö: @/%";
    request.password.clear();
    EXPECT_TRUE(sameLines(withOption(withOption(setUp("ftp"), "USERNAME", "ö: @/%"), "PASSWORD", ""), toldBefore()));
}

TEST_F(SessionSetup, LeavesALoginInTheUrlBehind)
{
    request.remotePath = "ftp://other:word@server:2121/backup/";
    const Lines lines = journalOfCall(operationCall("TestSConnect").run);
    EXPECT_TRUE(hasLine("1 URL = ftp://server:2121/backup/", lines));
    EXPECT_TRUE(hasLine("1 USERNAME = operator", lines));
}

TEST_F(SessionSetup, TakesThePortFromTheRequestBeforeTheUrls)
{
    request.port = 65535;
    EXPECT_TRUE(hasLine("1 URL = ftp://server:65535/backup/", journalOfCall(operationCall("TestSConnect").run)));
    request.port = 0;
    request.remotePath = "ftps://server/backup/";
    EXPECT_TRUE(hasLine("1 URL = ftps://server:990/backup/", journalOfCall(operationCall("TestSConnect").run)));
}
