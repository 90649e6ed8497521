#include <output/LoginMask.h>
#include <output/PasswordMask.h>
#include <output/Trace.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string masked(curl_infotype type, const std::string& line)
{
    return LoginMask("me", "p@ss w%rd").masked(type, line);
}

} // namespace

TEST(LoginMask, HidesTheLoginCommands)
{
    EXPECT_EQ("USER ****", masked(CURLINFO_HEADER_OUT, "USER me"));
    EXPECT_EQ("PASS ****", masked(CURLINFO_HEADER_OUT, "PASS anything at all"));
    EXPECT_EQ("pass ****", masked(CURLINFO_HEADER_OUT, "pass x"));
    EXPECT_EQ("ACCT ****", masked(CURLINFO_HEADER_OUT, "ACCT x"));
    EXPECT_EQ("Authorization: ****", masked(CURLINFO_HEADER_OUT, "Authorization: Basic bWU6"));
    EXPECT_EQ("Proxy-Authorization: ****", masked(CURLINFO_HEADER_OUT, "Proxy-Authorization: Basic bWU6"));
}

TEST(LoginMask, HidesThePasswordAnywhere)
{
    for (const curl_infotype type : {CURLINFO_TEXT, CURLINFO_HEADER_IN, CURLINFO_HEADER_OUT}) {
        EXPECT_EQ("a **** b ****", masked(type, "a p@ss w%rd b p@ss w%rd"));
        EXPECT_EQ("ftp://x:****@host/", masked(type, "ftp://x:p%40ss%20w%25rd@host/"));
    }
}

TEST(LoginMask, HidesTheUserInReplies)
{
    EXPECT_EQ("331 Password required for ****.", masked(CURLINFO_HEADER_IN, "331 Password required for me."));
    EXPECT_EQ("Server auth using Basic with user '****'",
              masked(CURLINFO_TEXT, "Server auth using Basic with user 'me'"));
    EXPECT_EQ("220 some name", masked(CURLINFO_HEADER_IN, "220 some name"));
    EXPECT_EQ("CWD me", masked(CURLINFO_HEADER_OUT, "CWD me"));
}

TEST(LoginMask, LeavesTheCodeOfAReplyAlone)
{
    const LoginMask mask("me", "220");
    EXPECT_EQ("220 is ****", mask.masked(CURLINFO_HEADER_IN, "220 is 220"));
    EXPECT_EQ("220-is ****", mask.masked(CURLINFO_HEADER_IN, "220-is 220"));
    EXPECT_EQ("****4 x", mask.masked(CURLINFO_HEADER_IN, "2204 x"));
    EXPECT_EQ("****", mask.masked(CURLINFO_HEADER_IN, "220"));
    EXPECT_EQ("**** x", mask.masked(CURLINFO_TEXT, "220 x"));
}

TEST(LoginMask, LeavesTheRestAloneWithoutALogin) { EXPECT_EQ("a b", LoginMask("", "").masked(CURLINFO_TEXT, "a b")); }

TEST(PasswordMask, HidesEveryForm)
{
    const PasswordMask mask("me", "p\\a \"\xc3\xa4");
    for (const char* const form : {"p\\a \"\xc3\xa4", "p%5ca%20%22%c3%a4", "p%5Ca%20%22%C3%A4", "p\\\\a \\\"\xc3\xa4",
                                   "p\\x5ca\\x20\\x22\\xC3\\xa4", "%70%5Ca \\\"\xc3%a4", "bWU6cFxhICLDpA"}) {
        EXPECT_EQ("<****>", mask.hiddenIn(std::string("<") + form + ">"));
    }
    EXPECT_EQ("p\\a \"", mask.hiddenIn("p\\a \"")) << "a part alone is not the password";
}

TEST(PasswordMask, HidesShortPasswordsAndThoseMadeOfTheMask)
{
    EXPECT_EQ("22**** x", PasswordMask("me", "0").hiddenIn("220 x"));
    EXPECT_EQ("####", PasswordMask("me", "***").hiddenIn("***"));
    EXPECT_EQ("a####b", PasswordMask("me", "a****b").hiddenIn("aa****bb")) << "hiding one puts together no other";
    EXPECT_EQ("*####x", PasswordMask("me", "*x").hiddenIn("**xx"));
    EXPECT_EQ("220 x", PasswordMask("me", "").hiddenIn("220 x"));
}

TEST(PasswordMask, HidesAPasswordOfEveryPrintableCharacter)
{
    std::string password;
    for (char sign = ' '; sign <= '~'; ++sign) {
        password += sign;
    }
    const PasswordMask mask("me", password);
    EXPECT_EQ("", mask.hiddenIn("<" + password + ">"));
    EXPECT_EQ("<>", mask.hiddenIn("<>"));
}

// The second took minutes when the text was scanned repeatedly.
TEST(PasswordMask, TakesLinearTimeForAnyText)
{
    constexpr std::size_t kLength = 100000;
    const std::string backslashes(kLength, '\\');
    EXPECT_EQ(4 * kLength, PasswordMask("me", "a").hiddenIn(std::string(kLength, 'a')).size());
    EXPECT_EQ("####" + std::string(kLength - 1, 'x'),
              PasswordMask("me", "*x").hiddenIn("*" + std::string(kLength, 'x')));
    EXPECT_EQ(PasswordMask("me", std::string(40, '\\') + "q").hiddenIn(backslashes), backslashes);
}

TEST(Trace, WritesOneLineForEachCommandAndReply)
{
    std::ostringstream out;
    Trace trace(out, "me", "secret");
    trace.write(CURLINFO_HEADER_OUT, "PASS secret\r\n");
    trace.write(CURLINFO_HEADER_IN, "230-one\r\n230 \x1b[2J\r\n");
    trace.write(CURLINFO_TEXT, "no end");
    for (const curl_infotype type :
         {CURLINFO_DATA_IN, CURLINFO_DATA_OUT, CURLINFO_SSL_DATA_IN, CURLINFO_SSL_DATA_OUT}) {
        trace.write(type, "bytes of a file, or encrypted");
    }
    EXPECT_EQ("> PASS ****\n< 230-one\n< 230 \\x1b[2J\n* no end\n", out.str());
}
