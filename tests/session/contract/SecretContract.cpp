// What stays of a password in memory: nothing, whatever comes of a call. The scripted libcurl keeps no copy, so all
// copies would be the session's own.
#include "OperationCalls.h"
#include "SessionContract.h"

#include <new>
#include <stdexcept>

namespace {

class SessionSecrets : public SessionContract
{
protected:
    // Each call once; after each, no block that is alive holds the password, and none was freed with it.
    void expectNoneLeft()
    {
        for (const OperationCall& call : operationCalls()) {
            const memory::Watch watch(kPassword);
            SFtpSession session(options);
            try {
                call.run(session, request, errorText);
            } catch (const std::exception&) {
                ++exceptions;
            }
            const memory::Pause pause;
            EXPECT_FALSE(memory::holdsSecret()) << call;
            EXPECT_EQ(0U, memory::freedWithSecret()) << call;
            EXPECT_LT(0U, memory::livingBlocks()) << "the watch has seen nothing of " << call;
        }
    }

    unsigned exceptions = 0;
};

} // namespace

TEST_F(SessionSecrets, AreGoneAfterSuccess) { expectNoneLeft(); }

TEST_F(SessionSecrets, AreGoneAfterARefusedLoginAndAFailedConnection)
{
    for (const CURLcode code : {CURLE_LOGIN_DENIED, CURLE_COULDNT_CONNECT}) {
        performGives(code);
        expectNoneLeft();
    }
}

TEST_F(SessionSecrets, AreGoneAfterAnException)
{
    const std::runtime_error own("the host's own");
    options.progress = [&own](const TransferProgress&) { throw own; };
    expectNoneLeft();
    EXPECT_LT(0U, exceptions);
    options.progress = nullptr;
    scripted::curl().lists = false;
    expectNoneLeft();
}

TEST_F(SessionSecrets, AreGoneAfterARequestThatIsRefused)
{
    request.port = 65536;
    for (const OperationCall& call : operationCalls()) {
        journalOfCall(call.run, CURLE_URL_MALFORMAT);
    }
}

// Those of the options stay as long as the session.
TEST_F(SessionSecrets, OfTheOptionsGoWithTheSession)
{
    constexpr const char* kKey = "-----BEGIN PRIVATE KEY----- that is secret";
    options.clientCertificate = "a certificate";
    for (std::string SessionOptions::*const field : {&SessionOptions::clientKey, &SessionOptions::proxy}) {
        options.clientKey = "another";
        options.proxy.clear();
        options.*field = kKey;
        const memory::Watch watch(kKey);
        {
            SFtpSession session(options);
            EXPECT_TRUE(memory::holdsSecret());
        }
        EXPECT_FALSE(memory::holdsSecret());
        EXPECT_EQ(0U, memory::freedWithSecret());
        {
            const memory::Pause pause;
            options.maxConnections = 0;
        }
        EXPECT_THROW(SFtpSession{options}, std::invalid_argument);
        EXPECT_EQ(0U, memory::freedWithSecret());
        const memory::Pause pause;
        options.maxConnections = 1;
    }
}
