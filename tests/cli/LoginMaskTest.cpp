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

TEST(LoginMask, HidesTheLoginsCommands)
{
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "USER me"), "USER ****");
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "PASS anything at all"), "PASS ****");
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "pass x"), "pass ****");
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "ACCT x"), "ACCT ****");
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "Authorization: Basic bWU6"), "Authorization: ****");
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "Proxy-Authorization: Basic bWU6"), "Proxy-Authorization: ****");
}

TEST(LoginMask, HidesThePasswordAnywhere)
{
    for (const curl_infotype type : {CURLINFO_TEXT, CURLINFO_HEADER_IN, CURLINFO_HEADER_OUT}) {
        EXPECT_EQ(masked(type, "a p@ss w%rd b p@ss w%rd"), "a **** b ****");
        EXPECT_EQ(masked(type, "ftp://x:p%40ss%20w%25rd@host/"), "ftp://x:****@host/");
    }
}

TEST(LoginMask, HidesTheUserInWhatIsAnswered)
{
    EXPECT_EQ(masked(CURLINFO_HEADER_IN, "331 Password required for me."), "331 Password required for ****.");
    EXPECT_EQ(masked(CURLINFO_TEXT, "Server auth using Basic with user 'me'"),
              "Server auth using Basic with user '****'");
    EXPECT_EQ(masked(CURLINFO_HEADER_IN, "220 some name"), "220 some name");
    EXPECT_EQ(masked(CURLINFO_HEADER_OUT, "CWD me"), "CWD me");
}

TEST(LoginMask, LeavesTheCodeOfAReplyAlone)
{
    const LoginMask mask("me", "220");
    EXPECT_EQ(mask.masked(CURLINFO_HEADER_IN, "220 is 220"), "220 is ****");
    EXPECT_EQ(mask.masked(CURLINFO_HEADER_IN, "220-is 220"), "220-is ****");
    EXPECT_EQ(mask.masked(CURLINFO_HEADER_IN, "2204 x"), "****4 x");
    EXPECT_EQ(mask.masked(CURLINFO_HEADER_IN, "220"), "****");
    EXPECT_EQ(mask.masked(CURLINFO_TEXT, "220 x"), "**** x");
}

TEST(LoginMask, LeavesTheRestAloneWithoutALogin) { EXPECT_EQ(LoginMask("", "").masked(CURLINFO_TEXT, "a b"), "a b"); }

TEST(PasswordMask, HidesEveryForm)
{
    const PasswordMask mask("me", "p\\a \"\xc3\xa4");
    for (const char* const form : {"p\\a \"\xc3\xa4", "p%5ca%20%22%c3%a4", "p%5Ca%20%22%C3%A4", "p\\\\a \\\"\xc3\xa4",
                                   "p\\x5ca\\x20\\x22\\xC3\\xa4", "%70%5Ca \\\"\xc3%a4", "bWU6cFxhICLDpA"}) {
        EXPECT_EQ("<****>", mask.hiddenIn(std::string("<") + form + ">"));
    }
    EXPECT_EQ("p\\a \"", mask.hiddenIn("p\\a \"")) << "a part alone is not the password";
}

TEST(PasswordMask, HidesShortOnesAndThoseOfTheMask)
{
    EXPECT_EQ("22**** x", PasswordMask("me", "0").hiddenIn("220 x"));
    EXPECT_EQ("####", PasswordMask("me", "***").hiddenIn("***"));
    EXPECT_EQ("a####b", PasswordMask("me", "a****b").hiddenIn("aa****bb")) << "hiding one puts together no other";
    EXPECT_EQ("*####x", PasswordMask("me", "*x").hiddenIn("**xx"));
    EXPECT_EQ("220 x", PasswordMask("me", "").hiddenIn("220 x"));
}

TEST(PasswordMask, HidesOneThatHasEverySign)
{
    std::string password;
    for (char sign = ' '; sign <= '~'; ++sign) {
        password += sign;
    }
    const PasswordMask mask("me", password);
    EXPECT_EQ("", mask.hiddenIn("<" + password + ">"));
    EXPECT_EQ("<>", mask.hiddenIn("<>"));
}

// The second took minutes when the text was gone through again and again.
TEST(PasswordMask, TakesNoLongerWhateverTheTextIs)
{
    constexpr std::size_t kLength = 100000;
    const std::string backslashes(kLength, '\\');
    EXPECT_EQ(4 * kLength, PasswordMask("me", "a").hiddenIn(std::string(kLength, 'a')).size());
    EXPECT_EQ("####" + std::string(kLength - 1, 'x'),
              PasswordMask("me", "*x").hiddenIn("*" + std::string(kLength, 'x')));
    EXPECT_EQ(backslashes, PasswordMask("me", std::string(40, '\\') + "q").hiddenIn(backslashes));
}

TEST(Trace, WritesALineForEach)
{
    std::ostringstream out;
    Trace trace(out, "me", "secret");
    trace.write(CURLINFO_HEADER_OUT, "PASS secret\r\n");
    trace.write(CURLINFO_HEADER_IN, "230-one\r\n230 \x1b[2J\r\n");
    trace.write(CURLINFO_TEXT, "no end");
    EXPECT_EQ(out.str(), "> PASS ****\n< 230-one\n< 230 \\x1b[2J\n* no end\n");
}
