// What comes of each failure: of a call of libcurl's, of a transfer, of the request itself.
#include "SessionWay.h"

#include <algorithm>
#include <map>

namespace {

class SessionCalls : public SessionWay
{
protected:
    SessionCalls() { scripted::curl().waits = 1; }

    // What the call of that name brings about when it fails. An option that is not taken ends a call, but one that only
    // hastens the end.
    static int expectedOf(const std::string& failed)
    {
        const bool isUpload = GetParam().call.function.rfind("Upload", 0) == 0;
        if (isUpload && failed == "getinfo CONTENT_LENGTH_DOWNLOAD_T") {
            return CURLE_PARTIAL_FILE; // a size that is not known is no proof
        }
        const bool asksForTime = GetParam().call.function == "StatEntry" && GetParam().scheme != "sftp";
        const bool asksForTimeAlone = GetParam().call.function == "ReadModified";
        if ((asksForTime || asksForTimeAlone) && failed == "getinfo FILETIME_T") {
            return CURLE_REMOTE_FILE_NOT_FOUND; // all that this server reports of the file
        }
        static const std::map<std::string, int> kResults = {
            {"curl_easy_init", kThrown},
            {"curl_multi_init", kThrown},
            {"multi MAXCONNECTS", CURLE_OK},
            {"curl_multi_add_handle", kThrown},
            {"curl_multi_perform", CURLE_FAILED_INIT},
            {"curl_multi_poll", CURLE_OK},
            {"curl_multi_info_read", CURLE_FAILED_INIT},
            {"curl_multi_remove_handle", CURLE_OK},
            {"curl_slist_append", kThrown},
            {"curl_url", kThrown},
            {"curl_url_set", kThrown},
            {"curl_url_get", kThrown},
            {"curl_easy_unescape", kThrown},
            {"getinfo CONTENT_LENGTH_DOWNLOAD_T", CURLE_OK},
            {"getinfo FILETIME_T", CURLE_OK},
            {"QUICK_EXIT", CURLE_OK},
        };
        const auto found = kResults.find(failed);
        return found == kResults.end() ? CURLE_UNKNOWN_OPTION : found->second;
    }
};

} // namespace

TEST_P(SessionCalls, SurvivesEachCallOfLibcurlsThatFails)
{
    for (unsigned nth = 1;; ++nth) {
        int first = 0;
        journalOfSession([&](SFtpSession& session) {
            {
                const memory::Pause pause;
                prepare();
                scripted::curl().failed.clear();
                scripted::curl().failing = nth;
                errorText = "as it was";
            }
            first = resultOf(session);
            const memory::Pause pause;
            scripted::curl().failing = 0;
            const std::string text = errorText;
            const std::string& failed = scripted::curl().failed;
            EXPECT_EQ(nameOf(failed.empty() ? int{CURLE_OK} : expectedOf(failed)), nameOf(first)) << failed << text;
            if (first == CURLE_UNKNOWN_OPTION) {
                EXPECT_EQ(scripted::text(first) + ": libcurl does not take the option " +
                              (failed == "FTP_RESPONSE_TIMEOUT" ? "SERVER_RESPONSE_TIMEOUT" : failed),
                          text);
            } else if (first > 0) {
                EXPECT_EQ(scripted::text(first), text.substr(0, scripted::text(first).size()));
            } else {
                EXPECT_EQ("as it was", text);
            }
            if (first != CURLE_OK) {
                expectNothingDamaged();
            }
            EXPECT_EQ(nameOf(CURLE_OK), nameOf(again(session))) << "afterwards: " << failed << errorText;
        });
        ASSERT_FALSE(HasFailure());
        if (scripted::curl().failed.empty()) {
            ASSERT_LT(30U, nth) << "fewer calls than there are options";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, SessionCalls, testing::ValuesIn(allWays()), nameOfWay);

namespace {

class SessionFailures : public SessionContract
{
protected:
    SessionFailures() { request.remotePath = "ftp://server/backup/"; }

    int deleteIt(SFtpSession& session) { return session.DelSFtpFile(request, errorText); }

    // That a call is refused before a handle is made, with this code and text.
    void expectRefused(const std::string& function, int code, const std::string& found)
    {
        const std::string text = scripted::text(code) + ": " + found;
        const Lines lines = journalOfCall(operationCall(function).run, code);
        ASSERT_EQ(1U, lines.size()) << lines.front();
        EXPECT_EQ(text, errorText);
    }
};

} // namespace

TEST_F(SessionFailures, AreLibcurlsCodesAndTexts)
{
    for (int code = 1; code < kEndOfCodes; ++code) {
        performGives(code);
        const int reported = code == CURLE_REMOTE_ACCESS_DENIED ? int{CURLE_REMOTE_FILE_NOT_FOUND} : code;
        const Lines lines = journalOfCall(operationCall("DelSFtpFile").run, reported);
        EXPECT_EQ(scripted::text(code), errorText);
        EXPECT_TRUE(hasLine(failureOf("DelSFtpFile", request, reported, scripted::text(code)), lines));
    }
}

TEST_F(SessionFailures, TellLibcurlsDetailAndTheServersReplyWithoutThePassword)
{
    scripted::curl().perform = [](scripted::Handle& handle) {
        handle.hear("220 ready\r\n");
        handle.hear("530-not " + std::string(kPassword) + "\r\n");
        handle.hear("530 never \x1b " + std::string(kPassword) + "\r\n");
        handle.detail("Access denied: " + std::string(kPassword));
        return CURLE_LOGIN_DENIED;
    };
    // What the server repeats is the server's, so memory is not watched here.
    SFtpSession session;
    EXPECT_EQ(nameOf(CURLE_LOGIN_DENIED), nameOf(deleteIt(session)));
    EXPECT_EQ(scripted::text(67) + ": Access denied: **** (the server's last reply: 530 never \\x1B ****)", errorText);
    EXPECT_EQ(Lines{failureOf("DelSFtpFile", request, 67, errorText).substr(4)}, recording::takeRecords());
}

TEST_F(SessionFailures, TellTheReplysCodeWhateverThePasswordIs)
{
    scripted::curl().perform = [](scripted::Handle& handle) {
        handle.hear("421 not 421\r\n");
        return CURLE_LOGIN_DENIED;
    };
    request.password = "421";
    SFtpSession session;
    EXPECT_EQ(nameOf(CURLE_LOGIN_DENIED), nameOf(deleteIt(session)));
    EXPECT_EQ(scripted::text(67) + " (the server's last reply: 421 not ****)", errorText);
}

TEST_F(SessionFailures, SayADetailOnceThatIsLibcurlsTextItself)
{
    scripted::curl().perform = [](scripted::Handle& handle) {
        handle.detail(scripted::text(7));
        return CURLE_COULDNT_CONNECT;
    };
    journalOfCall(operationCall("DelSFtpFile").run, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(scripted::text(7), errorText);
}

TEST_F(SessionFailures, TellNothingOfTheTransferBefore)
{
    SFtpSession session;
    scripted::curl().perform = [](scripted::Handle& handle) {
        handle.hear("550 the first\r\n");
        handle.detail("the first");
        return CURLE_QUOTE_ERROR;
    };
    EXPECT_EQ(nameOf(CURLE_QUOTE_ERROR), nameOf(deleteIt(session)));
    EXPECT_EQ(scripted::text(21) + ": the first (the server's last reply: 550 the first)", errorText);
    performGives(CURLE_QUOTE_ERROR);
    EXPECT_EQ(nameOf(CURLE_QUOTE_ERROR), nameOf(deleteIt(session)));
    EXPECT_EQ(scripted::text(21), errorText);
}

TEST_F(SessionFailures, OfARequestNameTheField)
{
    const SFtpRequest good = request;
    const auto with = [&](const std::function<void()>& spoil) {
        request = good;
        spoil();
    };
    const std::string control = "\r\nDELE x";
    for (const OperationCall& call : operationCalls()) {
        SCOPED_TRACE(call.function);
        with([&] { request.remotePath = "ftp://server/a" + control; });
        expectRefused(call.function, CURLE_BAD_FUNCTION_ARGUMENT, "remotePath holds a control byte");
        with([&] { request.remotePath = "ftp://server/a%0D%0ADELE%20x"; });
        expectRefused(call.function, CURLE_BAD_FUNCTION_ARGUMENT, "remotePath holds a control byte");
        with([&] { request.userName += control; });
        expectRefused(call.function, CURLE_BAD_FUNCTION_ARGUMENT, "userName holds a control byte");
        with([&] { request.password += control; });
        expectRefused(call.function, CURLE_BAD_FUNCTION_ARGUMENT, "password holds a control byte");
        with([&] { request.remoteFileName += control; });
        expectRefused(call.function, CURLE_BAD_FUNCTION_ARGUMENT, "remoteFileName holds a control byte");
        with([&] { request.remotePath = "ftp://ser%20ver/"; });
        expectRefused(call.function, CURLE_URL_MALFORMAT, "remotePath cannot be read as a URL (Bad hostname)");
        with([&] { request.remotePath = "ftp://server:65536/"; });
        expectRefused(call.function, CURLE_URL_MALFORMAT,
                      "remotePath cannot be read as a URL (Port number was not a decimal number between 0 and 65535)");
        with([&] { request.remotePath = "ftp:///backup/a"; });
        expectRefused(call.function, CURLE_URL_MALFORMAT, "remotePath names no host");
        with([&] { request.port = 65536; });
        expectRefused(call.function, CURLE_URL_MALFORMAT, "port is 65536, above 65535");
        with([&] { request.remotePath = "https://server/a"; });
        expectRefused(call.function, CURLE_UNSUPPORTED_PROTOCOL,
                      "remotePath begins with https:, a session knows ftp:, ftps: and sftp:");
    }
}

TEST_F(SessionFailures, OfNamesComeBeforeAnyTransfer)
{
    const auto expectUntold = [&](const std::string& function, int code, const std::string& found) {
        const Lines lines = journalOfCall(operationCall(function).run, code);
        EXPECT_EQ(scripted::text(code) + ": " + found, errorText);
        EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "multi 1 perform"));
    };
    request.remoteFileName.clear();
    expectUntold("DelSFtpFile", CURLE_BAD_FUNCTION_ARGUMENT, "remoteFileName names nothing");
    expectUntold("ReNameSFtpFile", CURLE_BAD_FUNCTION_ARGUMENT, "remoteFileName names nothing");
    request.remoteFileName = "a";
    request.localPath = "b\r\nDELE c";
    expectUntold("ReNameSFtpFile", CURLE_BAD_FUNCTION_ARGUMENT, "localPath holds a control byte");
    request.localPath.clear();
    expectUntold("ReNameSFtpFile", CURLE_BAD_FUNCTION_ARGUMENT, "localPath names nothing");
    request.remotePath = "ftp://server/";
    expectUntold("MakeSFtpDir", CURLE_BAD_FUNCTION_ARGUMENT, "remotePath names nothing");
    expectUntold("RemoveSFtpDir", CURLE_BAD_FUNCTION_ARGUMENT, "remotePath names nothing");
    request.remotePath = "ftp://server/a/";
    for (const char* const function : {"DownLoadTo", "UploadFrom"}) {
        expectUntold(function, CURLE_URL_MALFORMAT, "remotePath ends in \"/\" and so names a directory");
    }
}

TEST_F(SessionFailures, OfACertificateTextComeBeforeAnyTransfer)
{
    request.caCert = "no certificate";
    const std::string text = scripted::text(77) + ": caCert holds no certificate, neither as PEM nor as DER";
    const Lines lines = journalOfCall(operationCall("DelSFtpFile").run, CURLE_SSL_CACERT_BADFILE);
    EXPECT_EQ(text, errorText);
    EXPECT_TRUE(hasLine(failureOf("DelSFtpFile", request, 77, text), lines));
    EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "handle 1 made"));
    request.caCert = "none";
    journalOfCall(operationCall("DelSFtpFile").run, CURLE_SSL_CACERT_BADFILE);
    EXPECT_EQ(scripted::text(77) + ": caCert is \"none\", and the host's configuration demands a certificate "
                                   "(CertAuthSwitch in section General)",
              errorText);
}

TEST_F(SessionFailures, OfAUrlWithALoginAreRecordedWithoutIt)
{
    request.remotePath = "ftp://other:word@server/backup/";
    performGives(CURLE_COULDNT_CONNECT);
    const Lines lines = journalOfCall(operationCall("TestSConnect").run, CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(
        hasLine("log 4 SFtpSession 77 SFtpSession::TestSConnect(): 0|ftp://****@server/backup/: 7 " + scripted::text(7),
                lines));
}
