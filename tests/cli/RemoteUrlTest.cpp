#include <base/RemoteUrl.h>
#include <base/UsageError.h>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kNoChoice = 0;

std::string refusalOf(const std::string& text)
{
    try {
        const RemoteUrl url(text);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "taken";
}

} // namespace

TEST(RemoteUrl, ChoosesThePort)
{
    EXPECT_EQ(RemoteUrl("ftp://host/dir/").port(kNoChoice), 21U);
    EXPECT_EQ(RemoteUrl("ftps://host/dir/").port(kNoChoice), 990U);
    EXPECT_EQ(RemoteUrl("sftp://host/dir/").port(kNoChoice), 22U);
    EXPECT_EQ(RemoteUrl("FTPS://host").port(kNoChoice), 990U);
    EXPECT_EQ(RemoteUrl("ftp://host:2121/dir/").port(kNoChoice), 2121U);
    EXPECT_EQ(RemoteUrl("ftp://[::1]:2121").port(kNoChoice), 2121U);
    EXPECT_EQ(RemoteUrl("ftp://[fe80::1]/a:99/").port(kNoChoice), 21U);
    EXPECT_EQ(RemoteUrl("ftp://host:65535/").port(kNoChoice), 65535U);
    EXPECT_EQ(RemoteUrl("ftp://host:2121/dir/").port(990), 990U);
    EXPECT_EQ(RemoteUrl("ftp://host/dir/").port(1), 1U);
}

TEST(RemoteUrl, KnowsSsh)
{
    EXPECT_TRUE(RemoteUrl("sftp://host/").isSsh());
    EXPECT_FALSE(RemoteUrl("ftps://host/").isSsh());
}

TEST(RemoteUrl, LeavesTheTextAlone)
{
    for (const std::string text : {"ftp://host", "FTP://Host:21/a:b/%20x;type=a", "ftps://[::1]/@/", "ftp://host?x"}) {
        EXPECT_EQ(RemoteUrl(text).text(), text);
    }
}

TEST(RemoteUrl, AddsPortAndSlashForACommandInADirectory)
{
    const auto completed = [](const std::string& url, uint32_t port) {
        return RemoteUrl(url).forDirectoryCommand(port);
    };
    EXPECT_EQ(completed("ftp://host:2121/dir/", kNoChoice), "ftp://host:2121/dir/");
    EXPECT_EQ(completed("ftp://host:2121/dir/", 99), "ftp://host:2121/dir/");
    EXPECT_EQ(completed("ftp://host:2121/dir", kNoChoice), "ftp://host:2121/dir/");
    EXPECT_EQ(completed("ftp://host/dir/sub", kNoChoice), "ftp://host:21/dir/sub/");
    EXPECT_EQ(completed("ftp://host", kNoChoice), "ftp://host:21/");
    EXPECT_EQ(completed("ftp://host/", kNoChoice), "ftp://host:21/");
    EXPECT_EQ(completed("FTPS://Host/", kNoChoice), "FTPS://Host:990/");
    EXPECT_EQ(completed("sftp://host/~/", 2222), "sftp://host:2222/~/");
    EXPECT_EQ(completed("ftp://[::1]/dir", kNoChoice), "ftp://[::1]:21/dir/");
    EXPECT_EQ(completed("ftp://[::1]:2121", kNoChoice), "ftp://[::1]:2121/");
}

TEST(RemoteUrl, RefusesADirectoryThatTheLibraryWouldMistake)
{
    for (const std::string path : {"a:b/", "a%20b/", "a?b/", "a#b/"}) {
        EXPECT_THROW(RemoteUrl("ftp://host:21/" + path).forDirectoryCommand(kNoChoice), UsageError) << path;
    }
}

TEST(RemoteUrl, RefusesAListingWithoutTheSlash)
{
    EXPECT_EQ(RemoteUrl("ftp://host/dir/").forListing(), "ftp://host/dir/");
    EXPECT_EQ(RemoteUrl("ftp://host").forListing(), "ftp://host");
    EXPECT_THROW(RemoteUrl("ftp://host/dir").forListing(), UsageError);
}

TEST(RemoteUrl, RefusesWhatIsNoUrlOfAFileServer)
{
    const std::string scheme = "URL must begin with ftp://, ftps:// or sftp://.";
    const std::string host = "URL must name a host after ://, an IPv6 address in brackets: ftp://[::1]/.";
    const std::string port = "The port in the URL must be a number from 1 to 65535.";
    for (const std::string text : {"", "host/dir/", "http://host/", "ftp:/host/", "file:///etc/passwd", "://host"}) {
        EXPECT_EQ(refusalOf(text), scheme) << text;
    }
    for (const std::string text : {"ftp://", "ftp:///dir/", "ftp://:21/", "ftp://::1]/", "ftp://[::1]x/"}) {
        EXPECT_EQ(refusalOf(text), host) << text;
    }
    for (const std::string text : {"ftp://host:/", "ftp://host:0/", "ftp://host:65536/", "ftp://host:-1/",
                                   "ftp://host:21x/", "ftp://host:99999999999/", "ftp://[::1]:/"}) {
        EXPECT_EQ(refusalOf(text), port) << text;
    }
    EXPECT_EQ(refusalOf("ftp://::1/"), host);
    for (const std::string text : {"ftp://fe80::1/", "ftp://[::1/"}) {
        EXPECT_EQ(refusalOf(text), "URL must hold an IPv6 address in brackets: ftp://[::1]/.") << text;
    }
}

TEST(RemoteUrl, KeepsTheUserApart)
{
    const RemoteUrl url("ftps://me%40home@host:21/a@b/");
    EXPECT_EQ(url.user(), "me@home");
    EXPECT_EQ(url.text(), "ftps://host:21/a@b/");
    EXPECT_EQ(url.host(), "host");
    EXPECT_EQ(url.ownPort(), 21U);
    EXPECT_EQ(RemoteUrl("ftp://me@[::1]").text(), "ftp://[::1]");
    EXPECT_EQ(RemoteUrl("ftp://me@[::1]").host(), "::1");
    EXPECT_EQ(RemoteUrl("ftp://host/x@y").user(), "");
    EXPECT_EQ(RemoteUrl("ftp://host/x").ownPort(), 0U);
}

TEST(RemoteUrl, RefusesAUserThatIsNone)
{
    EXPECT_EQ(refusalOf("ftp://@host/"),
              "URL must name a user before the @: write ftp://user@host/, or leave the @ out.");
    EXPECT_EQ(refusalOf("ftp://a%0d%0aDELE@host/"),
              "The user in the URL must not hold a control byte (a line break, a tab, ...).");
    for (const std::string text : {"ftp://a%@host/", "ftp://a%4@host/", "ftp://a%4g@host/", "ftp://a%-1@host/"}) {
        EXPECT_EQ(refusalOf(text),
                  "URL must hold two hexadecimal digits after each \"%\": write %25 for a \"%\" itself.");
    }
}

TEST(RemoteUrl, RefusesAPasswordWithoutRepeatingIt)
{
    for (const std::string text : {"ftp://me:secret@host/", "ftp://me:secret@[::1]:21/", "ftp://:secret@host/",
                                   "ftp://me:se@cret@host/", "ftp://me:@host/"}) {
        EXPECT_EQ(refusalOf(text), "URL must not hold a password: leave it out and give it with --password-file FILE, "
                                   "with --password-stdin, or in the environment variable SFTPCLIENT_PASSWORD.");
    }
}

TEST(RemoteUrl, GivesALocalFileItsLastName)
{
    EXPECT_EQ(RemoteUrl("ftp://host/dir/sunday.bak").fileName(), "sunday.bak");
    EXPECT_EQ(RemoteUrl("ftp://host/dir/a%20%25.bak;type=i").fileName(), "a %.bak");
    for (const std::string path :
         {"", "/", "/dir/", "/dir/.", "/dir/..", "/%2e%2e", "/a%2fb", "/..%2fb", "/a?b", "/a#b", "/;type=a"}) {
        EXPECT_THROW(RemoteUrl("ftp://host" + path).fileName(), UsageError) << path;
    }
}

TEST(RemoteUrl, TakesTheNameOfAnUploadFromTheLocalFile)
{
    EXPECT_EQ(RemoteUrl("ftp://host/dir/x").forUpload("/local/file"), "ftp://host/dir/x");
    EXPECT_EQ(RemoteUrl("ftp://host/dir/").forUpload("/local/a b?#%.bak"), "ftp://host/dir/a%20b%3F%23%25.bak");
    EXPECT_EQ(RemoteUrl("ftp://me@host").forUpload("file"), "ftp://host/file");
    EXPECT_THROW(RemoteUrl("ftp://host/").forUpload("a\nb"), UsageError);
}

TEST(RemoteUrl, RefusesControlBytesAndBlanks)
{
    EXPECT_EQ(refusalOf("ftp://host/a\r\nDELE b"), "URL must not hold a control byte (a line break, a tab, ...).");
    EXPECT_EQ(refusalOf("ftp://host/\x7f"), "URL must not hold a control byte (a line break, a tab, ...).");
    EXPECT_EQ(refusalOf("ftp://host/a b"), "URL must not hold a blank: write %20.");
    for (const std::string path : {"/a%00b", "/a%1b[2J/b", "/a%7f", "/a%0D%0ADELE%20b;type=i", "/a?%09", "/a#%0a"}) {
        EXPECT_EQ(refusalOf("ftp://host" + path),
                  "The path in the URL must not hold a control byte (a line break, a tab, ...).")
            << path;
    }
    EXPECT_EQ(refusalOf("ftp://host/100%.bak"),
              "URL must hold two hexadecimal digits after each \"%\": write %25 for a \"%\" itself.");
}
