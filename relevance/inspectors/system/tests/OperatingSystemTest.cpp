// The operating system as relevance sees it: the os-release pretty name, the uname fields and the
// version numbers made from them, the fallback when uname fails, and the two dependencies. Answers
// are checked under "C" and "C.UTF-8".
#include "relevance/inspectors/system/OperatingSystem.h"

#include "foundation/io/system/UnixProcFileSystem.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "platform/system/UnixSystemNames.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using namespace Testing;

struct OSReleaseCase {
    const char* label;
    std::string text;
    const char* expected;
};

TEST(OSReleaseText, PrettyNameRules) {
    const std::string straddling = std::string(2033, '#') + "\nPRETTY_NAME=cut\n";
    const OSReleaseCase cases[] = {
        {"quotes dropped", "PRETTY_NAME=\"Tarnel OS 11\"\n", "Tarnel OS 11"},
        {"unquoted as it is", "PRETTY_NAME=Plain\n", "Plain"},
        {"single quotes stay", "PRETTY_NAME='Single'\n", "'Single'"},
        {"two quotes kept", "PRETTY_NAME=\"\"\n", "\"\""},
        {"lower-case key", "pretty_name=lower\n", "lower"},
        {"blanks around", "  PRETTY_NAME =  spaced  \n", "spaced"},
        {"second = skips, earlier stays", "PRETTY_NAME=first\nPRETTY_NAME=a=b\n", "first"},
        {"later wins", "PRETTY_NAME=one\nNAME=x\nPRETTY_NAME=two\n", "two"},
        {"CR LF as LF", "NAME=x\r\nPRETTY_NAME=\"crlf\"\r\n", "crlf"},
        {"no value", "PRETTY_NAME=\n", ""},
        {"no key", "=value\n", ""},
        {"no newline at end", "PRETTY_NAME=last", "last"},
        {"binary", std::string("\0\xff\x01\nPRETTY_NAME=\x80\n", 18), "\x80"},
        {"straddles the limit", straddling.substr(0, 2047), "c"},
    };
    for (const OSReleaseCase& c : cases) {
        std::string pretty;
        ParseOSReleaseText(c.text, pretty);
        EXPECT_EQ(pretty, c.expected) << c.label;
    }
}

// The uname record the fake reports.
struct utsname fakeNames;

int FakeUname(struct utsname* names) {
    *names = fakeNames;
    return 0;
}

int FailingUname(struct utsname*) {
    return -1;
}

void SetFakeNames(const char* sysname, const char* release, const char* version,
                  const char* machine) {
    std::memset(&fakeNames, 0, sizeof fakeNames);
    std::strncpy(fakeNames.sysname, sysname, sizeof fakeNames.sysname - 1);
    std::strncpy(fakeNames.release, release, sizeof fakeNames.release - 1);
    std::strncpy(fakeNames.version, version, sizeof fakeNames.version - 1);
    std::strncpy(fakeNames.machine, machine, sizeof fakeNames.machine - 1);
    std::strncpy(fakeNames.nodename, "node", sizeof fakeNames.nodename - 1);
}

class OperatingSystemAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        root.Set("ZEL_PLATFORM_ROOT", folder.Path());
        SetFakeNames("SunOS", "5.11", "11.4.42", "i86pc");
    }
    void WriteOSRelease(const std::string& text) {
        ASSERT_EQ(::mkdir(folder.Child("etc").c_str(), 0755) == 0 || errno == EEXIST, true);
        folder.WriteFile("etc/os-release", text);
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text); }

    ScopedLocale locale;
    TemporaryFolder folder;
    ScopedEnvironment root;
    UnixPlatform::ScopedUnameForTesting uname{&FakeUname};
};

TEST_P(OperatingSystemAnswers, FieldsFromUname) {
    EXPECT_EQ(Answer("name of operating system"), "SunOS 5.11");
    EXPECT_EQ(Answer("release of operating system"), "11.4.42");
    EXPECT_EQ(Answer("build of operating system"), "11.4.42");
    EXPECT_EQ(Answer("operating system as string"), "SunOS 5.11 (11.4.42)");
    EXPECT_EQ(Answer("architecture of operating system"), "i86pc");
    EXPECT_EQ(Answer("machine of operating system"), "i86pc");
    EXPECT_EQ(Answer("version of operating system"), "5.11");
    EXPECT_EQ(Answer("codename of operating system"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("product info string of operating system"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("(windows of it, unix of it, mac of it, android of it, embedded of it) of "
                     "operating system"),
              "False, True, False, False, False");
    EXPECT_EQ(Answer("(little endian of it, big endian of it) of operating system"), "True, False");
    // No os-release file: the display name is the name.
    EXPECT_EQ(Answer("display name of operating system"), "SunOS 5.11");
}

TEST_P(OperatingSystemAnswers, DisplayNameFromOSRelease) {
    WriteOSRelease("NAME=\"Tarnel\"\r\nPRETTY_NAME=\"Tarnel 11.4\"\r\n");
    EXPECT_EQ(Answer("display name of operating system"), "Tarnel 11.4");
    WriteOSRelease(std::string(3000, 'x') + "\nPRETTY_NAME=late\n");
    EXPECT_EQ(Answer("display name of operating system"), "SunOS 5.11");
    WriteOSRelease(std::string(1 << 20, '\0'));
    EXPECT_EQ(Answer("display name of operating system"), "SunOS 5.11");
    WriteOSRelease("PRETTY_NAME=\"unterminated");
    EXPECT_EQ(Answer("display name of operating system"), "\"unterminated");
}

struct VersionCase {
    const char* release;
    const char* numbers; // major, minor, build, build high, build low
};

TEST_P(OperatingSystemAnswers, VersionNumbers) {
    const VersionCase cases[] = {
        {"5.11", "5, 11, 0, 0, 0"},
        {"5.11.2", "5, 11, 2, 0, 2"},
        {"11a.2", "0, 2, 0, 0, 0"},
        {"1.2.65539", "1, 2, 65539, 1, 3"},
        {"v7", "7, 0, 0, 0, 0"},
        {"none", "0, 0, 0, 0, 0"},
        {"9.99999999999.1", "9, 0, 1, 0, 1"},
    };
    for (const VersionCase& c : cases) {
        SetFakeNames("SunOS", c.release, "v", "sun4v");
        EXPECT_EQ(Answer("(major version of it, minor version of it, build number of it, build "
                         "number high of it, build number low of it) of operating system"),
                  c.numbers)
            << c.release;
        EXPECT_EQ(Answer("update level of operating system = minor version of operating system"),
                  "True");
    }
}

TEST_P(OperatingSystemAnswers, FailingUnameGivesTheUnknownSystem) {
    const UnixPlatform::ScopedUnameForTesting failing(&FailingUname);
    EXPECT_EQ(Answer("name of operating system"), "SunOS Unknown");
    EXPECT_EQ(Answer("display name of operating system"), "SunOS Unknown");
    EXPECT_EQ(Answer("release of operating system"), "");
    EXPECT_EQ(Answer("operating system as string"), "SunOS Unknown");
    EXPECT_EQ(Answer("machine of operating system"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("version of operating system"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("major version of operating system"), "0");
}

TEST_P(OperatingSystemAnswers, HostAndDomainNames) {
    char host[1024] = {};
    ASSERT_EQ(::gethostname(host, 1023), 0);
    EXPECT_EQ(Answer("hostname"), host);
    EXPECT_EQ(Answer("host name = hostname"), "True");
    EXPECT_EQ(Answer("computer name = hostname"), "True");
    EXPECT_EQ(Answer("domain name = domainname"), "True");
}

TEST_P(OperatingSystemAnswers, BootTimeBeforeNowAndUptimePositive) {
    EXPECT_EQ(Answer("boot time of operating system < now"), "True");
    EXPECT_EQ(Answer("uptime of operating system > 0 * second"), "True");
}

// The kernel's boot time in seconds is not cut to 32 bits: a boot after 2038 stays after 2038.
TEST_P(OperatingSystemAnswers, BootTimeKeepsSixtyFourBitSeconds) {
    TemporaryFolder proc;
    proc.WriteFile("stat", "cpu  1 2 3\nbtime 4102444800\nprocesses 9\n");
    UnixPlatform::SetProcFileSystemRoot(proc.Path());
    ASSERT_EQ(::utmpname(folder.Child("no-utmp").c_str()), 0);
    const std::string boot = Answer("boot time of operating system");
    const std::string uptime = Answer("uptime of operating system < 0 * second");
    ::utmpname(_PATH_UTMP);
    UnixPlatform::SetProcFileSystemRoot("/proc");
    EXPECT_EQ(boot, "Fri, 01 Jan 2100 00:00:00 +0000");
    EXPECT_EQ(uptime, "True");
}

// The boot record of the login accounting comes before the kernel's count.
TEST_P(OperatingSystemAnswers, BootRecordComesBeforeTheKernelsCount) {
    TemporaryFolder proc;
    proc.WriteFile("stat", "cpu  1 2 3\nbtime 1600000000\nprocesses 9\n");
    UnixPlatform::SetProcFileSystemRoot(proc.Path());
    utmp boot{};
    boot.ut_type = BOOT_TIME;
    boot.ut_tv.tv_sec = 1700000000;
    std::strncpy(boot.ut_id, "~~", sizeof boot.ut_id);
    const std::string records(reinterpret_cast<const char*>(&boot), sizeof boot);
    ASSERT_EQ(::utmpname(folder.WriteFile("utmp", records).c_str()), 0);
    const std::string answer = Answer("boot time of operating system");
    ::utmpname(_PATH_UTMP);
    UnixPlatform::SetProcFileSystemRoot("/proc");
    EXPECT_EQ(answer, "Tue, 14 Nov 2023 22:13:20 +0000");
}

// No kernel boot time and no login records: no boot time and no uptime, rather than 1970.
TEST_P(OperatingSystemAnswers, NoBootRecordIsNoBootTime) {
    TemporaryFolder proc;
    proc.WriteFile("stat", "cpu  1 2 3\nbtime x\n");
    UnixPlatform::SetProcFileSystemRoot(proc.Path());
    ASSERT_EQ(::utmpname(folder.Child("no-utmp").c_str()), 0);
    const std::string boot = Answer("boot time of operating system");
    const std::string uptime = Answer("uptime of operating system");
    ::utmpname(_PATH_UTMP);
    UnixPlatform::SetProcFileSystemRoot("/proc");
    EXPECT_EQ(boot, "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(uptime, "evaluate: ArgumentDoesNotExist");
}

INSTANTIATE_TEST_SUITE_P(Locales, OperatingSystemAnswers, testing::Values("C", "C.UTF-8"));

std::uint32_t OSFingerprint() {
    Fingerprinter fingerprinter;
    FingerprintOS(fingerprinter);
    return fingerprinter.Sum();
}

TEST(OperatingSystemFingerprint, KeptFromTheFirstRequest) {
    SetFakeNames("SunOS", "5.10", "first", "i86pc");
    std::uint32_t first = 0;
    {
        const UnixPlatform::ScopedUnameForTesting fake(&FakeUname);
        first = OSFingerprint();
        SetFakeNames("SunOS", "5.11", "second", "sun4v");
        EXPECT_EQ(OSFingerprint(), first);
    }
    EXPECT_EQ(OSFingerprint(), first);
}

std::uint32_t ComputerNameFingerprint() {
    Fingerprinter fingerprinter;
    FingerprintComputerName(fingerprinter);
    return fingerprinter.Sum();
}

// In a child with a host name of its own: renaming the host after the first requests changes the
// computer-name fingerprint and leaves the operating-system one as it was.
TEST(OperatingSystemFingerprint, HostRenameChangesOnlyTheComputerName) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname("before", 6) != 0) ::_exit(77);
        const std::uint32_t os = OSFingerprint();
        const std::uint32_t host = ComputerNameFingerprint();
        if (::sethostname("after-rename", 12) != 0) ::_exit(78);
        int outcome = 0;
        if (OSFingerprint() != os) outcome |= 1;
        if (ComputerNameFingerprint() == host) outcome |= 2;
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no host name of our own here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LocalText, AsInspectorStringFromLocal) {
    const SavedEncodingLabels labels;
    // Before the labels are fixed the local encoding is US-ASCII: plain text passes, a byte above
    // 127 is a clear conversion error rather than a guess.
    EXPECT_EQ(UTF8Bytes(AsInspectorStringFromLocal("plain")), "plain");
    EXPECT_ANY_THROW(AsInspectorStringFromLocal("caf\xe9"));
    ScopedLocale locale;
    if (!locale.Use("C.UTF-8")) GTEST_SKIP() << "C.UTF-8 is not installed";
    InitializeEncoding("", false);
    ASSERT_EQ(GetLocalEncodingName(), GetUTF8EncodingName());
    // UTF-8 locally: the bytes stay, brought to NFC.
    EXPECT_EQ(UTF8Bytes(AsInspectorStringFromLocal("caf\xc3\xa9")), "caf\xc3\xa9");
    EXPECT_EQ(UTF8Bytes(AsInspectorStringFromLocal("cafe\xcc\x81")), "caf\xc3\xa9");
}

} // namespace
