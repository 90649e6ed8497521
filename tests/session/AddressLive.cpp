// What a session makes of a URL, and how it reaches the server.
#include "SessionLive.h"

#include <boost/asio.hpp>

#include <filesystem>
#include <sstream>
#include <thread>

namespace {

class SessionAddress : public SessionLive
{
};

// A proxy that refuses everything, and tells what it was asked for.
class Proxy
{
public:
    Proxy() : m_acceptor(m_context, {boost::asio::ip::address_v4::loopback(), 0})
    {
        m_thread = std::thread([this] {
            boost::system::error_code failed;
            boost::asio::ip::tcp::socket socket(m_context);
            m_acceptor.accept(socket, failed);
            boost::asio::read_until(socket, boost::asio::dynamic_buffer(m_asked), "\r\n\r\n", failed);
            boost::asio::write(socket, boost::asio::buffer(std::string("HTTP/1.1 403 no\r\n\r\n")), failed);
        });
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }

    std::string asked()
    {
        m_thread.join();
        return m_asked;
    }

private:
    boost::asio::io_context m_context;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::string m_asked;
    std::thread m_thread;
};

} // namespace

TEST_F(SessionAddress, AProxyIsATunnelAndGetsNoLogin)
{
    Proxy proxy;
    SessionOptions options;
    options.proxy = proxy.url();
    request.remotePath = "ftp://backup.example.com/";
    request.userName = "backup";
    request.password = "secret";
    SFtpSession session(options);
    EXPECT_NE(0, session.TestSConnect(request, errorText));
    const std::string asked = proxy.asked();
    EXPECT_EQ("CONNECT backup.example.com:21 HTTP/1.1\r\n", asked.substr(0, asked.find('\n') + 1));
    EXPECT_EQ(std::string::npos, asked.find("Authorization")) << asked;
}

// What would be a query, a fragment or a type to a browser is a part of the file's name.
TEST_F(SessionAddress, EveryByteOfANameCounts)
{
    serve();
    writeFile(served("a"), "another file");
    SFtpSession session;
    for (const std::string name : {"a#b?c", "a?b#c?d", "a;type=a", "a;type=d", "a?b c", "a?", "a#", "a?#b"}) {
        SCOPED_TRACE(name);
        aimAt("/" + name);
        std::istringstream in("line\ncontent");
        EXPECT_EQ(0, session.UploadFrom(request, in, errorText)) << errorText;
        EXPECT_EQ("line\ncontent", contentOf(served(name)));
        std::ostringstream got;
        EXPECT_EQ(0, session.DownLoadTo(request, got, errorText)) << errorText;
        EXPECT_EQ("line\ncontent", got.str());
        EXPECT_EQ(0, session.StatEntry(request, entry, errorText)) << errorText;
        EXPECT_EQ(name, entry.name);
        EXPECT_EQ(12, entry.size);
    }
    EXPECT_EQ("another file", contentOf(served("a")));
}

TEST_F(SessionAddress, ACodedSlashIsOne)
{
    config.startDirectory = "/home";
    serve();
    std::filesystem::create_directories(served("home"));
    std::filesystem::create_directories(served("other"));
    SFtpSession session;
    for (const std::string path : {"/%2Fa.bak", "/%2fother%2Fa.bak", "/sub%2Fa.bak"}) {
        SCOPED_TRACE(path);
        aimAt(path);
        std::istringstream in("content");
        EXPECT_EQ(0, session.UploadFrom(request, in, errorText)) << errorText;
        EXPECT_EQ(0, session.StatEntry(request, entry, errorText)) << errorText;
        EXPECT_EQ("a.bak", entry.name);
    }
    EXPECT_EQ("content", contentOf(served("a.bak")));
    EXPECT_EQ("content", contentOf(served("other/a.bak")));
    EXPECT_EQ("content", contentOf(served("home/sub/a.bak")));
    writeFile(request.localPath, "content");
    aimAt("/%2Fother%2F");
    EXPECT_EQ(CURLE_URL_MALFORMAT, session.UploadFileToSFtpServer(request, errorText)) << "it is a directory's";
}

TEST_F(SessionAddress, WhatIsNoFileOrCertificateIsNamedAndNothingIsSent)
{
    serve();
    SessionOptions resuming;
    resuming.resume = true;
    for (const bool resumes : {false, true}) {
        SFtpSession session(resumes ? resuming : SessionOptions());
        for (const std::string& path : {local(""), std::string(), local("no/such"), local("new") + "/"}) {
            SCOPED_TRACE(path);
            aimAt("/a.bak");
            request.localPath = path;
            EXPECT_EQ(CURLE_READ_ERROR, session.UploadFileToSFtpServer(request, errorText));
            EXPECT_NE(std::string::npos, errorText.find("localPath " + path)) << errorText;
            if (!resumes || path != local("no/such")) {
                EXPECT_EQ(CURLE_WRITE_ERROR, session.DownLoadSFtpFile(request, errorText));
                EXPECT_NE(std::string::npos, errorText.find("localPath " + path)) << errorText;
            }
            aimAt("/");
            EXPECT_EQ(CURLE_WRITE_ERROR, session.Listsftpdir(request, errorText));
            EXPECT_NE(std::string::npos, errorText.find("localPath " + path)) << errorText;
        }
        const std::string right = request.caCert;
        for (const char* const wrong : {"no certificate", "none", "-----BEGIN CERTIFICATE-----\nAAAA\n"}) {
            request.caCert = wrong;
            EXPECT_EQ(CURLE_SSL_CACERT_BADFILE, session.TestSConnect(request, errorText));
            EXPECT_NE(std::string::npos, errorText.find("caCert")) << errorText;
        }
        request.caCert = right;
    }
    EXPECT_TRUE(sessions().empty());
}

TEST_F(SessionAddress, ALoginInTheUrlIsNotWrittenDown)
{
    serve();
    request.remotePath = "ftp://somebody:hunter2@localhost:1/";
    request.port = 0;
    SFtpSession session;
    EXPECT_EQ(CURLE_COULDNT_CONNECT, session.TestSConnect(request, errorText));
    const Lines records = live::takeRecords();
    ASSERT_EQ(1U, records.size());
    EXPECT_EQ("4 SFtpSession::TestSConnect(): ftp://****@localhost:1/: 7 " + errorText, records[0]);
    request.remotePath = "ftp://somebody:hunter2@localhost:x/";
    EXPECT_EQ(CURLE_URL_MALFORMAT, session.TestSConnect(request, errorText));
    EXPECT_EQ(std::string::npos, live::takeRecords().at(0).find("hunter2"));
}
