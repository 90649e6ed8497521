#include "support/Thrown.h"

#include <base/RemoteUrl.h>
#include <base/UsageError.h>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kNoChoice = 0;

std::string refusalOf(const std::string& text)
{
    return thrownBy<UsageError>([&] { const RemoteUrl url(text); });
}

} // namespace

TEST(RemoteUrl, ChoosesThePort)
{
    EXPECT_EQ(21U, RemoteUrl("ftp://host/dir/").port(kNoChoice));
    EXPECT_EQ(990U, RemoteUrl("ftps://host/dir/").port(kNoChoice));
    EXPECT_EQ(22U, RemoteUrl("sftp://host/dir/").port(kNoChoice));
    EXPECT_EQ(990U, RemoteUrl("FTPS://host").port(kNoChoice));
    EXPECT_EQ(2121U, RemoteUrl("ftp://host:2121/dir/").port(kNoChoice));
    EXPECT_EQ(2121U, RemoteUrl("ftp://[::1]:2121").port(kNoChoice));
    EXPECT_EQ(21U, RemoteUrl("ftp://[fe80::1]/a:99/").port(kNoChoice));
    EXPECT_EQ(65535U, RemoteUrl("ftp://host:65535/").port(kNoChoice));
    EXPECT_EQ(990U, RemoteUrl("ftp://host:2121/dir/").port(990));
    EXPECT_EQ(1U, RemoteUrl("ftp://host/dir/").port(1));
}

TEST(RemoteUrl, RecognisesSsh)
{
    EXPECT_TRUE(RemoteUrl("sftp://host/").isSsh());
    EXPECT_FALSE(RemoteUrl("ftps://host/").isSsh());
}

TEST(RemoteUrl, LeavesTheTextAlone)
{
    for (const std::string text : {"ftp://host", "FTP://Host:21/a:b/%20x;type=a", "ftps://[::1]/@/", "ftp://host?x"}) {
        EXPECT_EQ(text, RemoteUrl(text).text());
    }
}

TEST(RemoteUrl, AddsPortAndSlashForACommandInADirectory)
{
    const auto completed = [](const std::string& url, uint32_t port) {
        return RemoteUrl(url).forDirectoryCommand(port);
    };
    EXPECT_EQ("ftp://host:2121/dir/", completed("ftp://host:2121/dir/", kNoChoice));
    EXPECT_EQ("ftp://host:2121/dir/", completed("ftp://host:2121/dir/", 99));
    EXPECT_EQ("ftp://host:2121/dir/", completed("ftp://host:2121/dir", kNoChoice));
    EXPECT_EQ("ftp://host:21/dir/sub/", completed("ftp://host/dir/sub", kNoChoice));
    EXPECT_EQ("ftp://host:21/", completed("ftp://host", kNoChoice));
    EXPECT_EQ("ftp://host:21/", completed("ftp://host/", kNoChoice));
    EXPECT_EQ("FTPS://Host:990/", completed("FTPS://Host/", kNoChoice));
    EXPECT_EQ("sftp://host:2222/~/", completed("sftp://host/~/", 2222));
    EXPECT_EQ("ftp://[::1]:21/dir/", completed("ftp://[::1]/dir", kNoChoice));
    EXPECT_EQ("ftp://[::1]:2121/", completed("ftp://[::1]:2121", kNoChoice));
}

TEST(RemoteUrl, RejectsADirectoryThatTheLibraryWouldMisread)
{
    for (const std::string path : {"a:b/", "a%20b/", "a?b/", "a#b/"}) {
        EXPECT_THROW(RemoteUrl("ftp://host:21/" + path).forDirectoryCommand(kNoChoice), UsageError) << path;
    }
}

TEST(RemoteUrl, RejectsAListingWithoutTheSlash)
{
    EXPECT_EQ("ftp://host/dir/", RemoteUrl("ftp://host/dir/").forListing());
    EXPECT_EQ("ftp://host", RemoteUrl("ftp://host").forListing());
    EXPECT_THROW(RemoteUrl("ftp://host/dir").forListing(), UsageError);
}

TEST(RemoteUrl, RejectsInvalidUrlsAndOtherSchemes)
{
    const std::string scheme = "URL must begin with ftp://, ftps:// or sftp://.";
    const std::string host = "URL must name a host after ://, an IPv6 address in brackets: ftp://[::1]/.";
    const std::string port = "The port in the URL must be a number from 1 to 65535, and an IPv6 address must stand in "
                             "brackets: ftp://[::1]/.";
    for (const std::string text : {"", "host/dir/", "http://host/", "ftp:/host/", "file:///etc/passwd", "://host"}) {
        EXPECT_EQ(scheme, refusalOf(text)) << text;
    }
    for (const std::string text : {"ftp://", "ftp:///dir/", "ftp://:21/", "ftp://me@/", "ftp://a\"b/"}) {
        EXPECT_EQ(host, refusalOf(text)) << text;
    }
    for (const std::string text : {"ftp://host:/", "ftp://host:0/", "ftp://host:65536/", "ftp://host:-1/",
                                   "ftp://host:21x/", "ftp://host:99999999999/", "ftp://[::1]:/"}) {
        EXPECT_EQ(port, refusalOf(text)) << text;
    }
    for (const std::string text : {"ftp://fe80::1/", "ftp://::1/", "ftp://::1]/", "ftp://[::1]x/"}) {
        EXPECT_EQ(port, refusalOf(text)) << text;
    }
    EXPECT_EQ(host, refusalOf("ftp://[::1/"));
}

TEST(RemoteUrl, SeparatesTheUser)
{
    const RemoteUrl url("ftps://me%40home@host:21/a@b/");
    EXPECT_EQ("me@home", url.user());
    EXPECT_EQ("ftps://host:21/a@b/", url.text());
    EXPECT_EQ("host", url.host());
    EXPECT_EQ(21U, url.ownPort());
    EXPECT_EQ("ftp://[::1]", RemoteUrl("ftp://me@[::1]").text());
    EXPECT_EQ("::1", RemoteUrl("ftp://me@[::1]").host());
    EXPECT_EQ("", RemoteUrl("ftp://host/x@y").user());
    EXPECT_EQ(0U, RemoteUrl("ftp://host/x").ownPort());
}

TEST(RemoteUrl, RejectsAnInvalidUser)
{
    EXPECT_EQ("URL must name a user before the @: write ftp://user@host/, or leave the @ out.",
              refusalOf("ftp://@host/"));
    EXPECT_EQ("The user in the URL must not hold a control byte (a line break, a tab, ...).",
              refusalOf("ftp://a%0d%0aDELE@host/"));
    for (const std::string text : {"ftp://a%@host/", "ftp://a%4@host/", "ftp://a%4g@host/", "ftp://a%-1@host/"}) {
        EXPECT_EQ("URL must hold two hexadecimal digits after each \"%\": write %25 for a \"%\" itself.",
                  refusalOf(text));
    }
}

TEST(RemoteUrl, RejectsAPasswordWithoutQuotingIt)
{
    for (const std::string text : {"ftp://me:secret@host/", "ftp://me:secret@[::1]:21/", "ftp://:secret@host/",
                                   "ftp://me:se@cret@host/", "ftp://me:@host/"}) {
        EXPECT_EQ("URL must not hold a password: leave it out and give it with --password-file FILE, "
                  "with --password-stdin, or in the environment variable SFTPCLIENT_PASSWORD.",
                  refusalOf(text));
    }
}

TEST(RemoteUrl, NamesALocalFileAfterItsLastSegment)
{
    EXPECT_EQ("sunday.bak", RemoteUrl("ftp://host/dir/sunday.bak").fileName(false));
    EXPECT_EQ("a %.bak", RemoteUrl("ftp://host/dir/a%20%25.bak;type=i").fileName(false));
    for (const std::string path :
         {"", "/", "/dir/", "/dir/.", "/dir/..", "/%2e%2e", "/a%2fb", "/..%2fb", "/a?b", "/a#b", "/;type=a"}) {
        EXPECT_THROW(RemoteUrl("ftp://host" + path).fileName(false), UsageError) << path;
    }
}

TEST(RemoteUrl, NamesAnUploadAfterTheLocalFile)
{
    EXPECT_EQ("ftp://host/dir/x", RemoteUrl("ftp://host/dir/x").forUpload("/local/file"));
    EXPECT_EQ("ftp://host/dir/a%20b%3F%23%25.bak", RemoteUrl("ftp://host/dir/").forUpload("/local/a b?#%.bak"));
    EXPECT_EQ("ftp://host/file", RemoteUrl("ftp://me@host").forUpload("file"));
    EXPECT_THROW(RemoteUrl("ftp://host/").forUpload("a\nb"), UsageError);
}

TEST(RemoteUrl, RejectsControlBytesAndBlanks)
{
    EXPECT_EQ("URL must not hold a control byte (a line break, a tab, ...).", refusalOf("ftp://host/a\r\nDELE b"));
    EXPECT_EQ("URL must not hold a control byte (a line break, a tab, ...).", refusalOf("ftp://host/\x7f"));
    EXPECT_EQ("URL must not hold a blank: write %20.", refusalOf("ftp://host/a b"));
    for (const std::string path : {"/a%00b", "/a%1b[2J/b", "/a%7f", "/a%0D%0ADELE%20b;type=i", "/a?%09", "/a#%0a"}) {
        EXPECT_EQ("The path in the URL must not hold a control byte (a line break, a tab, ...).",
                  refusalOf("ftp://host" + path))
            << path;
    }
    EXPECT_EQ("URL must hold two hexadecimal digits after each \"%\": write %25 for a \"%\" itself.",
              refusalOf("ftp://host/100%.bak"));
}
