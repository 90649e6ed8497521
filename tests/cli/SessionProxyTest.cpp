// The command behind a proxy: what it tells is what the server said, and why the proxy did not reach it.
#include "harness/Served.h"
#include "support/HttpProxy.h"

namespace {

class SessionProxy : public Served
{
};

} // namespace

TEST_F(SessionProxy, DoesNotHideThatTheSizeWasChecked)
{
    writeFile(local("sent"), "contents");
    serve();
    const HttpProxy proxy;
    const ProgramResult result = run({"put", "sent", url("/"), "--proxy", proxy.url(), "--quiet"});
    EXPECT_TRUE(exited(0, result));
    EXPECT_EQ("put: 0 No error\n", result.err);
    EXPECT_EQ("contents", contentOf(served("sent")));
}

// Trying again can lock the account.
TEST_F(SessionProxy, IsNotAskedAgainWhereItRefusesTheLogin)
{
    serve();
    for (Words words : {Words{"get", url("/a")}, Words{"pull", url("/"), "here"}}) {
        SCOPED_TRACE(words.front());
        const HttpProxy proxy({{1, "HTTP/1.1 407 Proxy Authentication Required"}});
        words.insert(words.end(), {"--proxy", proxy.url(), "--quiet", "--retry", "1", "--retry-delay", "0"});
        EXPECT_TRUE(exited(56, run(words)));
        EXPECT_EQ(1U, proxy.clients());
    }
}

TEST_F(SessionProxy, IsNamedWhereItRefuses)
{
    serve();
    const HttpProxy proxy({{1, "HTTP/1.1 407 Proxy Authentication Required"}});
    const ProgramResult result = run({"get", url("/a"), "--proxy", proxy.url(), "--quiet"});
    EXPECT_TRUE(exited(56, result));
    EXPECT_EQ("get: 56 Failure when receiving data from the peer: CONNECT tunnel failed, response 407",
              lastLine(result.err));
}

// Of an operation and of a tree.
TEST_F(SessionProxy, IsRefusedWhereItsLoginHoldsAControlByte)
{
    for (const Words& form : {Words{"get", "ftp://me@localhost:1/a"}, Words{"pull", "ftp://me@localhost:1/", "here"}}) {
        SCOPED_TRACE(form.front());
        const ProgramResult result = run(form, {{"SFTPCLIENT_PROXY", "http://me:se%00cret@localhost:1"}});
        EXPECT_TRUE(exited(2, result));
        EXPECT_EQ("sftpclient: --proxy must be the URL of an http, https, socks4, socks4a, socks5 or socks5h proxy.\n",
                  result.err);
    }
}
