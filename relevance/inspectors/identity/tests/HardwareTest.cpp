// The hardware vocabulary end to end over a machine of the test's own: virtualization from the
// capabilities and roles, the serial number with the host id as its fallback, and the uuid.
#include "relevance/inspectors/identity/Hardware.h"

#include "platform/hardware/tests/HardwareFixture.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using hardwaretests::HardwareFixture;

// Evaluates hardware expressions against a fixture machine whose files and processor flags the
// tests set, and compares the answers as text. Files are written between queries on the same
// machine, so the tests rely on each query reading the current state. The parameterized tests go
// through Answer, which sets the locale, while the last test calls the error class directly.
struct Case {
    const char* capabilities; // nullptr: no fixture file
    const char* roles;        // nullptr: no fixture file
    const char* answer;
};

class Hardware : public testing::TestWithParam<const char*> {
protected:
    // The locale object lives until the answer has been computed. Checking Active makes a host
    // that lacks the locale fail instead of quietly testing another one.
    std::string Answer(const std::string& text) {
        Testing::ScopedLocale locale(GetParam());
        EXPECT_TRUE(locale.Active());
        return RelevanceAnswer(text);
    }
};

TEST_P(Hardware, VirtualFromCapabilitiesAndRoles) {
    // With 0x7 the answer follows the lowest bit of the roles: 0 and 2 give True, 0x1 and 3 give
    // False. "-1 5" is a roles text that causes an error when read, as the last row shows, so a
    // False beside it proves that the roles were not consulted.
    const Case cases[] = {
        {"0x7", "0", "True"},
        {"0x7", "2", "True"},
        {"0x7", "0x1", "False"},
        {"0x7", "3", "False"},
        // Roles are never read without supported and enabled virtualization.
        {"0", "-1 5", "False"},
        {"0x5", "-1 5", "False"},
        {"0x6", "-1 5", "False"},
        {"0x3", "0", "<none>"},
        {"0x7", "-1 5", "evaluate: SparcVirtualizationError"},
    };
    for (const Case& c : cases) {
        // A new machine for each row keeps the files of one row out of the next.
        HardwareFixture machine;
        machine.Write("etc/v12n/capabilities", c.capabilities);
        machine.Write("etc/v12n/roles", c.roles);
        const std::string answer = Answer("virtual of hardware");
        EXPECT_EQ(answer == "evaluate: ArgumentDoesNotExist" ? "<none>" : answer, c.answer)
            << c.capabilities << " " << c.roles;
    }
}

// With no capabilities or roles files, the processor flags decide. A hypervisor flag leaves the
// property without a value, not True, and its absence gives False.
TEST_P(Hardware, VirtualWithoutFixtureFollowsTheHypervisorFlag) {
    HardwareFixture machine;
    machine.SetFlags("fpu hypervisor sse2");
    machine.AddProcessor({0, 0, 0});
    EXPECT_EQ(Answer("exists virtual of hardware"), "False");
    EXPECT_EQ(Answer("virtual of hardware"), "evaluate: ArgumentDoesNotExist");
    HardwareFixture bare;
    bare.AddProcessor({0, 0, 0});
    EXPECT_EQ(Answer("virtual of hardware"), "False");
}

TEST_P(Hardware, SerialAndUuid) {
    HardwareFixture machine;
    char hostId[16];
    // gethostid returns a long. The cast to unsigned drops a possible sign extension, so a
    // negative id prints as 8 digits instead of 16, which also fits the buffer.
    std::snprintf(hostId, sizeof hostId, "%x", static_cast<unsigned>(::gethostid()));
    // Nothing has been written yet, so this is the fallback to the host id, and the uuid, which
    // has no fallback, does not exist.
    EXPECT_EQ(Answer("serial of hardware"), hostId);
    EXPECT_EQ(Answer("exists uuid of hardware"), "False");
    EXPECT_EQ(Answer("proxied of hardware"), "False");

    // The trailing newline must not show up in the answers, and the upper-case uuid comes back in
    // lower case.
    machine.Write("sys/class/dmi/id/chassis_serial", "CZJ1234ABC\n");
    machine.Write("sys/class/dmi/id/product_uuid", "4C4C4544-0035-3010-8052-B4C04F4B4E32\n");
    EXPECT_EQ(Answer("serial of hardware"), "CZJ1234ABC");
    EXPECT_EQ(Answer("uuid of hardware as string"), "4c4c4544-0035-3010-8052-b4c04f4b4e32");
    EXPECT_EQ(Answer("uuid of hardware = \"4c4c4544-0035-3010-8052-b4c04f4b4e32\""), "True");

    // An empty file counts as an empty serial number and does not trigger the host id fallback. An
    // overlong one is cut to 1023 characters without an error.
    machine.Write("sys/class/dmi/id/chassis_serial", "");
    EXPECT_EQ(Answer("length of serial of hardware"), "0");
    machine.Write("sys/class/dmi/id/chassis_serial", std::string(3000, 'S'));
    EXPECT_EQ(Answer("length of serial of hardware"), "1023");
}

TEST_P(Hardware, MalformedUuidIsAnError) {
    HardwareFixture machine;
    // A file that is present but malformed is an error, unlike a missing file, where the uuid just
    // does not exist. The texts cover an empty file, 31 digits, two digits too many and a '+' as
    // separator.
    const char* texts[] = {"", "not a uuid", "4C4C4544-0035-3010-8052-B4C04F4B4E3",
                           "4C4C4544-0035-3010-8052-B4C04F4B4E32FF",
                           "4C4C4544+0035-3010-8052-B4C04F4B4E32"};
    for (const char* text : texts) {
        machine.Write("sys/class/dmi/id/product_uuid", text);
        EXPECT_EQ(Answer("uuid of hardware"), "evaluate: SparcVirtualizationError") << text;
    }
}

// An errno is passed in directly, so no library call has to fail. The expected text comes from
// strerror because its wording differs between systems.
TEST(SparcVirtualizationError, MessageIsTheSystemText) {
    const SparcVirtualizationError error(EACCES);
    const ConstData message = error.Message();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.begin()), message.Size()),
              std::strerror(EACCES));
}

INSTANTIATE_TEST_SUITE_P(Locales, Hardware, testing::Values("C", "C.UTF-8"));

} // namespace
