// Version codes, the server's version information and the update server's settings.
#include "platform/Settings.h"
#include "services/UpdateCheck.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Pins down the rules of the update check that need no server. Version text becomes a digit code,
// codes are compared through CodeValue, and ParseVersionReply takes one line of server text apart
// into a path, a code and a digest. The settings tests read TUpdateServer from the user settings
// store and ask Problem() what is wrong with it, where an empty text means usable. The constant
// here is a well-formed digest of 64 hex digits, so a refused reply must be refused for another
// reason unless the case alters the digest itself.
const std::string kDigest(64, 'a');

TEST(UpdateVersionCodes, TwoDigitsAPartAndBack) {
    struct TCase {
        const char* Version;
        const char* Code;
    };
    // The last part given goes to the end of the code and the gap is filled before it: "1.2"
    // becomes 01, 00, 00, 02, not 01, 02, 00, 00.
    for (const TCase& Case : {TCase{"1.2.3.4", "01020304"}, TCase{"1.0.0.8", "01000008"},
                              TCase{"10.20.30.40", "10203040"}, TCase{"0.1.0.0", "00010000"},
                              // A part of three digits is kept whole: the code is longer.
                              TCase{"1.100.0.1", "011000001"},
                              // Missing parts count as empty and give "00".
                              TCase{"1.2", "01000002"}, TCase{"", "00000000"}}) {
        SCOPED_TRACE(Case.Version);
        EXPECT_EQ(VersionToCode(Case.Version), Case.Code);
    }
    EXPECT_EQ(CodeToVersion("01020304"), "1.2.3.4");
    EXPECT_EQ(CodeToVersion("10203040"), "10.20.30.40");
    // Only exactly eight digits can be split back into pairs. The nine-digit codes that
    // VersionToCode gives for a three-digit part therefore cannot be turned back, and they throw
    // as well.
    for (const char* Bad : {"0102030", "0102030x", "", "010203040"})
        EXPECT_THROW(CodeToVersion(Bad), std::invalid_argument) << Bad;
}

TEST(UpdateVersionCodes, CompareAsNumbers) {
    // The leading zero does not make the code octal: it is read as decimal 1020305.
    EXPECT_EQ(CodeValue("01020305"), 1020305u);
    EXPECT_LT(*CodeValue("01020304"), *CodeValue("01020305"));
    // Here comparing as text would give the opposite answer, since the third character '1' sorts
    // before '9'. As numbers it is 11000001 against 1990000.
    EXPECT_GT(*CodeValue("011000001"), *CodeValue("01990000")); // a longer code is a larger number
    // The twenty-digit text must give no value at all, because a wrapped number would compare as
    // some other version.
    for (const char* Bad : {"", "12a", "-1", "12345678901234567890"})
        EXPECT_FALSE(CodeValue(Bad)) << Bad;
}

TEST(UpdateVersionReply, ReadsThePathTheCodeAndTheDigest) {
    // The line may end with nothing, "\n" or "\r\n", and the ending must not become part of the
    // digest.
    for (const std::string& Body : {"files/tessel-setup-01020305 " + kDigest, "files/tessel-setup-01020305 " + kDigest + "\n",
                                   "files/tessel-setup-01020305 " + kDigest + "\r\n"}) {
        const auto Reply = ParseVersionReply(Body, "tessel-setup-");
        // Stops the test here on a refusal, because the lines below dereference the result.
        ASSERT_TRUE(Reply) << Body;
        EXPECT_EQ(Reply->Path, "files/tessel-setup-01020305");
        EXPECT_EQ(Reply->Code, "01020305");
        EXPECT_EQ(Reply->Sha256, kDigest);
    }
    // Only the eight characters after the first marker count.
    EXPECT_EQ(ParseVersionReply("tessel-setup-0102030599 " + kDigest, "tessel-setup-")->Code, "01020305");
}

TEST(UpdateVersionReply, RefusesWhatIsNotOneSafeLine) {
    struct TCase {
        const char* Name;
        std::string Body;
    };
    const std::string Path = "files/tessel-setup-01020305";
    // Each case spoils one thing in an otherwise good line, so it tests one rule. Near misses
    // matter: a "\r" without "\n" is refused although "\r\n" is accepted, "0102O305" holds the
    // letter O, and "%2e%2e" is ".." in percent encoding.
    const TCase Cases[] = {
        {"empty", ""},
        {"no digest", Path},
        {"two blanks", Path + "  " + kDigest},
        {"short digest", Path + " " + kDigest.substr(1)},
        {"digest not hex", Path + " " + std::string(64, 'g')},
        {"second line", Path + " " + kDigest + "\nmore"},
        {"bare carriage return", Path + " " + kDigest + "\r"},
        {"no marker", "files/setup-01020305 " + kDigest},
        {"non-numeric code", "files/tessel-setup-0102O305 " + kDigest},
        {"short code", "files/tessel-setup-0102 " + kDigest},
        {"scheme", "http://evil.example/tessel-setup-01020305 " + kDigest},
        {"absolute path", "/etc/tessel-setup-01020305 " + kDigest},
        {"parent folder", "../tessel-setup-01020305 " + kDigest},
        {"parent inside", "files/../../tessel-setup-01020305 " + kDigest},
        {"query", "files/tessel-setup-01020305?x=1 " + kDigest},
        {"escape", "files/%2e%2e/tessel-setup-01020305 " + kDigest},
        {"over 1 KB", std::string(1100, 'a') + "tessel-setup-01020305 " + kDigest},
    };
    for (const TCase& Case : Cases) {
        // Declared inside the loop so that a reason left by an earlier case cannot pass for this
        // one's.
        std::string Why;
        EXPECT_FALSE(ParseVersionReply(Case.Body, "tessel-setup-", &Why)) << Case.Name;
        EXPECT_FALSE(Why.empty()) << Case.Name;
    }
}

TEST(UpdateServer, SettingsUnderTheRootWithDefaults) {
    const std::string Root(kRetouchingRoot);
    // Nothing is stored under the root yet, so every field shows its default, and the missing host
    // is the problem reported.
    TUpdateServer Server = TUpdateServer::Read(Root);
    EXPECT_EQ(Server.Host, "");
    EXPECT_EQ(Server.BasePath, "/update/Orvane/plugin/");
    EXPECT_EQ(Server.Problem(), "No update server is set");
    SettingsStore::user().writeString(Root + "\\Update", "Host", "updates.example.org:8443");
    // The settings must be read again, since Server still holds the values of the first reading.
    Server = TUpdateServer::Read(Root);
    EXPECT_EQ(Server.Problem(), "");
    EXPECT_EQ(Server.VersionUrl(), "https://updates.example.org:8443/update/Orvane/plugin/PrgCfg.crx");
    // The other edition's settings are its own.
    EXPECT_EQ(TUpdateServer::Read(kVuzazovRoot).Host, "");
}

TEST(UpdateServer, RefusesSettingsThatWouldLeaveItsPlace) {
    struct TCase {
        const char* Name;
        TUpdateServer Server;
    };
    // Gives settings with one field replaced, named by a pointer to member. The host is filled in
    // first because an empty host is a problem by itself and would hide the one under test; the
    // assignment comes after it so that a case can replace the host too.
    auto With = [](auto Field, const char* Value) {
        TUpdateServer Server;
        Server.Host = "example.org";
        Server.*Field = Value;
        return Server;
    };
    const TCase Cases[] = {
        {"scheme in host", With(&TUpdateServer::Host, "http://example.org")},
        {"path in host", With(&TUpdateServer::Host, "example.org/x")},
        {"user in host", With(&TUpdateServer::Host, "me@example.org")},
        {"port out of range", With(&TUpdateServer::Host, "example.org:70000")},
        {"empty port", With(&TUpdateServer::Host, "example.org:")},
        {"relative base path", With(&TUpdateServer::BasePath, "update/")},
        {"base path without end", With(&TUpdateServer::BasePath, "/update")},
        {"parent in base path", With(&TUpdateServer::BasePath, "/update/../")},
        {"query in resource", With(&TUpdateServer::Resource, "info?x")},
        {"empty marker", With(&TUpdateServer::Marker, "")},
        {"folder in marker", With(&TUpdateServer::Marker, "a/b")},
    };
    for (const TCase& Case : Cases)
        EXPECT_NE(Case.Server.Problem(), "") << Case.Name;
    // The colons inside the brackets of an IPv6 address must not be taken for the start of the
    // port.
    EXPECT_EQ(With(&TUpdateServer::Host, "[::1]:8443").Problem(), "");
    EXPECT_EQ(With(&TUpdateServer::Host, "127.0.0.1").Problem(), "");
}

TEST(UpdateServer, RemindersAreTheFourChoices) {
    EXPECT_EQ(ReminderInterval(std::nullopt), 1);
    for (int Choice : {0, 1, 7, 30})
        EXPECT_EQ(ReminderInterval(Choice), Choice);
    // Any other number falls back to 1, not to the nearest choice: 31 does not become 30.
    for (int Other : {5, -1, 31, 365})
        EXPECT_EQ(ReminderInterval(Other), 1);
}

TEST(UpdateHttpsOrigin, HostAndPortOfHttpsOnly) {
    // The host is put in lower case, the default port 443 is written out and the path is dropped,
    // so two addresses of the same origin give equal texts.
    EXPECT_EQ(HttpsOrigin("https://Example.ORG/a/b"), "example.org:443");
    EXPECT_EQ(HttpsOrigin("https://127.0.0.1:8443/x"), "127.0.0.1:8443");
    EXPECT_EQ(HttpsOrigin("http://example.org/"), "");
    EXPECT_EQ(HttpsOrigin("ftp://example.org/"), "");
    EXPECT_EQ(HttpsOrigin("not a url"), "");
}

} // namespace
} // namespace tessel
