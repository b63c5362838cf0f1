// The client object end to end through a context of the test's own that offers every interface
// the client reads, and through contexts that lack them.
#include "files/inspectors/client/Client.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/contexts/AuthenticationContext.h"
#include "relevance/engine/contexts/InspectorCharacterSetContext.h"
#include "relevance/engine/contexts/InspectorEvaluationManagerContext.h"
#include "relevance/engine/contexts/InspectorPluginBlackListContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/WakeOnLanContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace Testing;

// The locations the storage operations answer with, set by each test.
FileLocation executable;
FileLocation storage;
FileLocation data;

// The context stores plain function pointers, which cannot capture a test's state, so these
// functions return references to the variables above. Assigning a variable changes the answer at
// once, even after the context is built.
const FileLocation& Executable() {
    return executable;
}
const FileLocation& Storage() {
    return storage;
}
const FileLocation& Data() {
    return data;
}

// FileLocation takes a range of UTF-8 bytes, hence the cast from the string's char data and the
// explicit end pointer.
FileLocation Location(const std::string& path) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
    return FileLocation(UStringRef<UTF8>(bytes, bytes + path.size()));
}

IPAddressUnified Address(const char* text) {
    return TextToIPAddress(ConstData(std::string_view(text)));
}

Instant commandTime = Instant(0);
Instant CommandTime() {
    return commandTime;
}
Instant ReportTime() {
    // Seconds times a million gives microseconds. The LL suffix matters: the product, 1.7 million
    // million thousand, does not fit in 32 bits.
    return Instant(1700000000LL * 1000000);
}

// Differs from the names the other two set functions give, so a getter wired to the wrong
// operation would show.
void ReportSet(std::string& name) {
    name = "ISO-8859-1";
}
void ZqvSet(std::string& name) {
    name = "windows-1252";
}
void LocalSet(std::string& name) {
    name = "UTF-8";
}
// Succeeds but gives an empty name, which is a different case from an operation that is null.
void EmptySet(std::string& name) {
    name.clear();
}
void Sets(std::list<std::string>& names) {
    names = {"UTF-8", "windows-1252"};
}
void NoSets(std::list<std::string>& names) {
    names.clear();
}

// Read again at each call of Banned, so a test can change the list between two evaluations.
std::list<std::string> banned;
void Banned(std::list<CopiedUString<UTF8>>& plugins) {
    plugins.clear();
    for (const std::string& name : banned) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
        plugins.emplace_back(UStringRef<UTF8>(bytes, bytes + name.size()));
    }
}

// The storage interface alone: enough for the world property "client".
class StorageTestContext : public InspectorContext, public InspectorStorageContext {
public:
    StorageTestContext() { GetExecutableLocation = &Executable; }
};

// Inherits the interfaces side by side, so that a dynamic_cast from the context's base finds
// whichever one a getter asks for.
class ClientTestContext : public InspectorContext,
                          public InspectorStorageContext,
                          public WakeOnLanContext,
                          public InspectorEvaluationManagerContext,
                          public AuthenticationContext,
                          public InspectorCharacterSetContext,
                          public InspectorPluginBlackListContext {
public:
    ClientTestContext() {
        GetExecutableLocation = &Executable;
        GetStorageLocation = &Storage;
        GetDataLocation = &Data;
        GetLastCommandTime = &CommandTime;
        GetLastReportTime = &ReportTime;
        GetReportSetName = &ReportSet;
        GetZqvSetName = &ZqvSet;
        GetLocalSetName = &LocalSet;
        GetIANACharacterSets = &Sets;
        GetBlackListedPlugins = &Banned;
    }

    // Answers false even when registered. The cidr test still expects a value, which shows that
    // the inspector builds it from the address and the mask.
    bool GetCidrString(USAsciiStringOfCapacity<68>&) const override { return false; }
    bool GetMacAddress(USAsciiStringOfCapacity<17>& text) const override {
        // One flag governs the three registration answers, so a test moves from "never registered"
        // to "registered" in a single step.
        if (!registered) return false;
        text = USAsciiStringOfCapacity<17>(ConstData("00-11-22-33-44-55"));
        return true;
    }
    bool GetAddress(IPAddressUnified& address) const override {
        if (!registered) return false;
        address = Address("192.168.10.37");
        return true;
    }
    bool GetSubnetAddress(IPSubnetUnified& subnet) const override {
        if (!registered) return false;
        subnet = IPSubnetUnified(Address("192.168.10.0"), 24);
        return true;
    }

    bool IsAuthenticating() const override { return authenticating; }
    bool HasCertificate() const override { return certificate.has_value(); }
    // Reads the optional without a test of its own, so it relies on the caller having asked
    // HasCertificate first.
    InspectorCertificateData GetAuthenticationCertificate() const override { return *certificate; }

    bool registered = false;
    bool authenticating = false;
    std::optional<InspectorCertificateData> certificate;
};

class ClientAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        folder.WriteFile("ZELClient", "agent");
        // Creates the storage folder as well, since it is the parent of the data folder.
        std::filesystem::create_directories(folder.Child("storage/__Data"));
        executable = Location(folder.Child("ZELClient"));
        storage = Location(folder.Child("storage"));
        data = Location(folder.Child("storage/__Data"));
        // These variables outlive a test, unlike the context, which is built anew for each one.
        // They have to return to their starting values here.
        commandTime = Instant(0);
        banned.clear();
        // Without this a client found by an earlier test would be reused, along with the path of
        // that test's temporary folder.
        ResetClientForTesting();
    }
    void TearDown() override { ResetClientForTesting(); }

    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    ScopedLocale locale;
    TemporaryFolder folder;
    ClientTestContext context;
};

TEST_P(ClientAnswers, TheClientIsTheAgentsExecutable) {
    // No context is passed at all, which gives the same error as a context without the interface.
    EXPECT_EQ(RelevanceAnswer("client"), "evaluate: NoInspectorContext");
    StorageTestContext noExecutable;
    // The interface is present but its operation is not, which is reported as an error of its own.
    noExecutable.GetExecutableLocation = nullptr;
    EXPECT_EQ(RelevanceAnswer("client", &noExecutable), "evaluate: InspectorStorageContextError");
    // The path now names a folder. The client's file check refuses it with NoSuchObject, so
    // "exists" answers False instead of failing.
    executable = storage;
    EXPECT_EQ(Answer("exists client"), "False");
    // Nothing was kept from the failures: the next evaluation finds the file.
    executable = Location(folder.Child("ZELClient"));
    EXPECT_EQ(Answer("name of client"), "ZELClient");
    // The file holds the five letters of "agent", so the size shows that the client stands for
    // this very file.
    EXPECT_EQ(Answer("size of client"), "5");
    // Once found, the client is kept.
    executable = storage;
    EXPECT_EQ(Answer("name of client"), "ZELClient");
}

TEST_P(ClientAnswers, FixedTextsInAnyContextThatHasAClient) {
    StorageTestContext bare;
    EXPECT_EQ(RelevanceAnswer("brand of client", &bare), "Tarnel");
    EXPECT_EQ(RelevanceAnswer("build target of client", &bare), "Solaris 11 Sparc");
}

TEST_P(ClientAnswers, RegistrationIdentity) {
    StorageTestContext bare;
    // The bare context has a client but no registration interface, so this is an error and not a
    // missing value.
    EXPECT_EQ(RelevanceAnswer("registration address of client", &bare),
              "evaluate: NoInspectorContext");
    // Before the first registration nothing has a value.
    for (const char* phrase : {"registration address", "registration subnet address",
                               "registration cidr address", "registration mac address"})
        EXPECT_EQ(Answer(std::string("exists ") + phrase + " of client"), "False") << phrase;
    context.registered = true;
    EXPECT_EQ(Answer("registration address of client"), "192.168.10.37");
    EXPECT_EQ(Answer("registration subnet address of client"), "192.168.10.0");
    EXPECT_EQ(Answer("registration cidr address of client"), "192.168.10.37/24");
    EXPECT_EQ(Answer("registration mac address of client"), "00-11-22-33-44-55");
}

TEST_P(ClientAnswers, CommandAndReportTimes) {
    // Fixes the zone in which moments are written, so that the expected texts end in +0000 on any
    // machine.
    ScopedEnvironment zone("TZ", "UTC");
    // An instant of 0 is no time, not the epoch.
    EXPECT_EQ(Answer("exists last command time of client"), "False");
    EXPECT_EQ(Answer("last report time of client"), "Tue, 14 Nov 2023 22:13:20 +0000");
    // A negative instant counts as "never" too, which a test for exactly 0 would miss.
    commandTime = Instant(-5);
    EXPECT_EQ(Answer("exists last command time of client"), "False");
    // One million microseconds, so the answer is one second past the epoch.
    commandTime = Instant(1000000);
    EXPECT_EQ(Answer("last command time of client"), "Thu, 01 Jan 1970 00:00:01 +0000");
    // A missing operation gives no value here, unlike the storage operations, where it is an
    // error.
    context.GetLastCommandTime = nullptr;
    EXPECT_EQ(Answer("exists last command time of client"), "False");
    StorageTestContext bare;
    EXPECT_EQ(RelevanceAnswer("last report time of client", &bare), "evaluate: NoInspectorContext");
}

TEST_P(ClientAnswers, DataAndStorageFolders) {
    EXPECT_EQ(Answer("pathname of data folder of client"), folder.Child("storage/__Data"));
    EXPECT_EQ(Answer("pathname of storage folder of client"), folder.Child("storage"));
    // Points the data folder at the agent's file: the path exists but is not a folder.
    data = executable;
    EXPECT_EQ(Answer("exists data folder of client"), "False");
    // A path that does not exist ends the same way as one that names a file.
    data = Location(folder.Child("gone"));
    EXPECT_EQ(Answer("exists data folder of client"), "False");
    // An operation that is not set is an error of the context, so the answer is not a mere
    // absence.
    context.GetStorageLocation = nullptr;
    EXPECT_EQ(Answer("storage folder of client"), "evaluate: InspectorStorageContextError");
}

TEST_P(ClientAnswers, AuthenticationAndCertificate) {
    EXPECT_EQ(Answer("authenticating of client"), "False");
    EXPECT_EQ(Answer("exists certificate of client"), "False");
    context.authenticating = true;
    InspectorCertificateData certificate;
    // Forty characters is the length of a SHA-1 digest in hexadecimal, two digits for each of its
    // 20 bytes. Only this field is filled, because only it is read back.
    certificate.sha1 = std::string(40, 'a');
    context.certificate = certificate;
    EXPECT_EQ(Answer("authenticating of client"), "True");
    EXPECT_EQ(Answer("sha1 of certificate of client"), std::string(40, 'a'));
    StorageTestContext bare;
    EXPECT_EQ(RelevanceAnswer("authenticating of client", &bare), "evaluate: NoInspectorContext");
}

TEST_P(ClientAnswers, CharacterSetsOfTheContext) {
    EXPECT_EQ(Answer("report character set of client"), "ISO-8859-1");
    EXPECT_EQ(Answer("zqv character set of client"), "windows-1252");
    EXPECT_EQ(Answer("deployment character set of client"), "windows-1252");
    EXPECT_EQ(Answer("local character set of client"), "UTF-8");
    EXPECT_EQ(Answer("character sets of client"), "UTF-8; windows-1252");
    // The operation runs but yields no names. The plural is then simply empty, while the singular
    // below has no element to give and fails.
    context.GetIANACharacterSets = &NoSets;
    EXPECT_EQ(Answer("number of character sets of client"), "0");
    EXPECT_EQ(Answer("character set of client"), "evaluate: ArgumentDoesNotExist");
    // The operation is called and leaves the name empty, which has to read as no value and not as
    // an empty string.
    context.GetReportSetName = &EmptySet;
    EXPECT_EQ(Answer("exists report character set of client"), "False");
    // A missing operation is no failure, so there is no fallback either.
    context.GetLocalSetName = nullptr;
    EXPECT_EQ(Answer("exists local character set of client"), "False");
}

TEST_P(ClientAnswers, CharacterSetsWithoutTheInterface) {
    StorageTestContext bare;
    // The missing interface throws inside the getter, which then answers with the process's own
    // name. That name depends on the locale, so the expected value is computed and not written
    // out.
    EXPECT_EQ(RelevanceAnswer("local character set of client", &bare), GetLocalEncodingName());
    EXPECT_EQ(RelevanceAnswer("zqv character set of client", &bare), GetZQVEncodingName());
    // Compared inside one expression, so the test holds whatever the fallback name is.
    EXPECT_EQ(
        RelevanceAnswer("deployment character set of client = zqv character set of client", &bare),
        "True");
    // The report set has no fallback, so the same context that satisfied the local set gives an
    // error here.
    EXPECT_EQ(RelevanceAnswer("report character set of client", &bare),
              "evaluate: NoInspectorContext");
    EXPECT_EQ(RelevanceAnswer("character sets of client", &bare), "evaluate: NoInspectorContext");
}

TEST_P(ClientAnswers, BannedPrefetchPlugins) {
    EXPECT_EQ(Answer("number of banned prefetch plugins of client"), "0");
    EXPECT_EQ(Answer("banned prefetch plugin of client"), "evaluate: ArgumentDoesNotExist");
    // The second entry has spaces and a colon in it and has to come back whole, as one element of
    // the plural.
    banned = {"plugin-a", "plugin-b sha256: 00ff"};
    EXPECT_EQ(Answer("banned prefetch plugins of client"), "plugin-a; plugin-b sha256: 00ff");
    StorageTestContext bare;
    EXPECT_EQ(RelevanceAnswer("banned prefetch plugins of client", &bare),
              "evaluate: NoInspectorContext");
}

// Runs every test of the fixture once in each locale; SetUp skips those whose locale is not
// installed.
INSTANTIATE_TEST_SUITE_P(Locales, ClientAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
