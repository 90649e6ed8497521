#include "harness/RunCommand.h"

#include <gtest/gtest.h>

namespace {

constexpr char kPassword[] = "secret";

void expectRefusal(const std::vector<std::string>& arguments, const std::string& message)
{
    const ProgramResult result = runCommand(arguments, {{"SFTPCLIENT_PASSWORD", kPassword}});
    EXPECT_TRUE(exited(2, result));
    EXPECT_EQ("", result.out);
    EXPECT_TRUE(sameText("sftpclient: " + message + "\n", result.err));
}

// The errors of the command line itself; `operation` is empty, or a name and a blank.
void expectWrongUsage(const std::vector<std::string>& arguments, const std::string& message,
                      const std::string& operation)
{
    expectRefusal(arguments, message + "\nRun sftpclient " + operation + "--help for the usage.");
}

} // namespace

TEST(Usage, NeedsAnOperation)
{
    expectWrongUsage({}, "Name an operation: get, put, ls, mv, rm, mkdir, rmdir, stat, test, push, pull or doctor.",
                     "");
    expectWrongUsage({"frob"}, "There is no operation frob.", "");
    expectWrongUsage({"tset", "ftp://host/"}, "There is no operation tset; did you mean test?", "");
    expectWrongUsage({"\x1b[2J"}, "There is no operation \\x1b[2J.", "");
}

TEST(Usage, NeedsEveryArgument)
{
    expectWrongUsage({"test"}, "URL is required.", "test ");
    expectWrongUsage({"ls"}, "URL is required.", "ls ");
    expectWrongUsage({"get"}, "URL is required.", "get ");
    expectWrongUsage({"put", "file"}, "URL is required.", "put ");
    expectWrongUsage({"mv", "ftp://host/", "old"}, "NEW is required.", "mv ");
    expectWrongUsage({"rm", "ftp://host/"}, "NAME is required.", "rm ");
    expectWrongUsage({"rm", "ftp://host/", "name", "other"}, "other is one word too many for rm.", "rm ");
}

TEST(Usage, SuggestsTheOptionThatWasMeant)
{
    expectWrongUsage({"test", "ftp://host/", "--prot", "21"}, "There is no option --prot; did you mean --port?",
                     "test ");
    expectWrongUsage({"--versoin"}, "There is no option --versoin; did you mean --version?", "");
    expectWrongUsage({"test", "--usr=me"}, "There is no option --usr; did you mean --user?", "test ");
    expectWrongUsage({"--user", "me", "test", "ftp://host/"},
                     "The option --user belongs to the operation: write it after test.", "test ");
    expectWrongUsage({"test", "ftp://host/", "--frobnicate"}, "There is no option --frobnicate.", "test ");
}

// As a script writes it whose variable is not set. The next word is no value of it, and no switch is set by it.
TEST(Usage, RejectsAnOptionWithNothingBehindItsSign)
{
    for (const std::string option : {"--delete", "--exclude"}) {
        expectRefusal({"push", "/", "ftp://host/", option + "=", "--dry-run"},
                      option + "= lacks its value: write it behind the sign, or leave the option out.");
    }
    expectWrongUsage({"rm", "ftp://host/", "--", "a", "--b="}, "--b= is one word too many for rm.", "rm ");
}

TEST(Usage, EndsTheOptionsAtTwoDashes)
{
    expectWrongUsage({"rm", "ftp://host/", "--", "-x", "-y"}, "-y is one word too many for rm.", "rm ");
    expectWrongUsage({"rm", "--", "ftp://host/"}, "NAME is required.", "rm ");
    expectWrongUsage({"rm", "--usr=me", "--", "ftp://host/", "-x"}, "There is no option --usr; did you mean --user?",
                     "rm ");
}

TEST(Usage, RejectsAPasswordOnTheCommandLineWithoutQuotingIt)
{
    const std::string remedy = "There is no option --password; did you mean --password-file or --password-stdin?";
    expectWrongUsage({"test", "ftp://host/", "--password=secret"}, remedy, "test ");
    expectWrongUsage({"test", "ftp://host/", "--password", "secret"}, remedy, "test ");
    expectWrongUsage({"test", "ftp://host/", "-psecret"}, "There is no option -p.", "test ");
}

TEST(Usage, RejectsAProxysPasswordOnTheCommandLineWithoutQuotingIt)
{
    for (const std::string proxy : {"socks5h://me:secret@127.0.0.1:1", "me:se@cret@127.0.0.1"}) {
        SCOPED_TRACE(proxy);
        expectRefusal({"test", "ftp://me@host/", "--proxy", proxy},
                      "--proxy must not hold a password: leave it out, or write the proxy into SFTPCLIENT_PROXY or the "
                      "configuration file.");
    }
    for (const std::string proxy : {"socks5h://me@127.0.0.1:1", "socks5h://[::1]:1", "127.0.0.1:1"}) {
        SCOPED_TRACE(proxy);
        EXPECT_TRUE(exited(
            7, runCommand({"test", "ftp://me@127.0.0.1/", "--proxy", proxy}, {{"SFTPCLIENT_PASSWORD", kPassword}})));
    }
    EXPECT_TRUE(
        exited(7, runCommand({"test", "ftp://me@127.0.0.1/"}, {{"SFTPCLIENT_PASSWORD", kPassword},
                                                               {"SFTPCLIENT_PROXY", "http://me:secret@127.0.0.1:1"}})));
}

TEST(Usage, RejectsWhatIsNoProxyWithoutQuotingIt)
{
    for (const std::string proxy : {"foo://me:secret@host", "http://me:secret@host:99999", "http://me:sec ret@host"}) {
        SCOPED_TRACE(proxy);
        const ProgramResult result =
            runCommand({"test", "ftp://me@host/"}, {{"SFTPCLIENT_PASSWORD", kPassword}, {"SFTPCLIENT_PROXY", proxy}});
        EXPECT_TRUE(exited(2, result));
        EXPECT_TRUE(sameText("sftpclient: SFTPCLIENT_PROXY must be the URL of an http, https, socks4, socks4a, socks5 "
                             "or socks5h proxy.\n",
                             result.err));
    }
}

TEST(Usage, RejectsAPortOutOfRange)
{
    for (const std::string port : {"0", "65536", "21x", "-1"}) {
        SCOPED_TRACE(port);
        expectRefusal({"test", "ftp://me@host/", "--ca", "none", "--port=" + port},
                      "--port must be a number from 1 to 65535.");
    }
}

TEST(Usage, RejectsMissingFiles)
{
    expectRefusal(
        {"test", "ftp://me@host/", "--ca", "none", "--config", "/nowhere"},
        "The configuration file /nowhere cannot be used (No such file or directory): correct it, or name another "
        "with --config.");
    expectRefusal({"test", "ftp://me@host/", "--ca", "none", "--password-file", "/nowhere"},
                  "The password file /nowhere cannot be read (No such file or directory): name one that can be.");
    expectRefusal({"put", "/nowhere/local", "ftp://me@host/x"},
                  "The file /nowhere/local cannot be read (No such file or directory): name one that can be.");
}

TEST(Usage, NamesTheRemedyForAMissingCertificate)
{
    expectRefusal({"get", "ftps://me@host/x", "--as-host"},
                  "The server's CA certificate is missing: give --ca FILE or --ca none.");
}

TEST(Usage, RejectsABlankInAName)
{
    expectRefusal({"mv", "ftp://host/", "old", "new name", "--user", "me", "--ca", "none", "--as-host"},
                  "NEW must not be empty or hold a blank: the server's command is split there.");
}

TEST(Usage, RejectsTwoUsers)
{
    expectRefusal({"test", "ftp://me@host/", "--user", "you"},
                  "URL and --user name different users: give one of them.");
}

TEST(Usage, NeedsATerminalForThePrompt)
{
    const ProgramResult result = runCommand({"test", "ftp://host/", "--user", "me", "--ca", "none"});
    EXPECT_TRUE(exited(2, result));
    EXPECT_EQ("", result.out);
    EXPECT_TRUE(sameText("sftpclient: There is no password and no terminal to ask for one: give --password-file FILE, "
                         "or set SFTPCLIENT_PASSWORD.\n",
                         result.err));
}
