// The client's facts document over a machine of the test's own: the hardware serial and uuid of
// the hardware stand-ins and the uuid of this process's zone.
#include "files/inspectors/client/ClientInfo.h"

#include "files/inspectors/client/Client.h"
#include "platform/hardware/tests/HardwareFixture.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using hardwaretests::HardwareFixture;

// Writes hardware and zone files into a fixture machine, evaluates "info of client" and compares
// the resulting JSON text character by character. The context reaches the agent's file through a
// plain function pointer, which can carry no state, so the location lives in this variable and
// SetUp assigns it. The client and its document are both kept for the process, so SetUp and
// TearDown reset them, and a test has to write its machine files before its first evaluation.
FileLocation program;

const FileLocation& Program() {
    return program;
}

// Offers the storage interface alone, with just the executable set, which is enough for "client"
// to be found.
class InfoTestContext : public InspectorContext, public InspectorStorageContext {
public:
    InfoTestContext() { GetExecutableLocation = &Program; }
};

class ClientInfoAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        machine.Write("ZELClient", "agent");
        const std::string path = machine.Path() + "/ZELClient";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
        program = FileLocation(UStringRef<UTF8>(bytes, bytes + path.size()));
        machine.Write("proc/zones", "0\tglobal\t4\t1\t\tnative\t0\tTS\t0\n");
        // The entry ends after the path and has no uuid field, so a test that expects osUuid has
        // to write the index again with one.
        machine.Write("etc/zones/index", "global:installed:/\n");
        ResetClientForTesting();
        ResetClientInfoForTesting();
    }
    void TearDown() override {
        ResetClientForTesting();
        ResetClientInfoForTesting();
    }

    std::string Info() { return RelevanceAnswer("info of client", &context); }

    Testing::ScopedLocale locale;
    HardwareFixture machine;
    InfoTestContext context;
};

// Every byte of each group differs, so that a swap of any group would show.
constexpr const char* kHardwareUuid = "00112233-4455-6677-8899-aabbccddeeff";
constexpr const char* kZoneUuid = "01234567-89ab-cdef-0123-456789abcdef";

TEST_P(ClientInfoAnswers, AllThreeFactsInTheirOrder) {
    machine.Write("sys/class/dmi/id/chassis_serial", "CZJ1234ABC\n");
    // Written in capitals and with a line ending, while the expected text is in lower case without
    // one.
    machine.Write("sys/class/dmi/id/product_uuid", "00112233-4455-6677-8899-AABBCCDDEEFF\n");
    machine.Write("etc/zones/index", std::string("global:installed:/:") + kZoneUuid + "\n");
    EXPECT_EQ(Info(), std::string("{\"hardwareSerial\":\"CZJ1234ABC\",\"hardwareUuid\":\"") +
                          kHardwareUuid + "\",\"osUuid\":\"" + kZoneUuid + "\"}");
    // Evaluated without a context: these two facts do not depend on the client, and they have to
    // agree with the document.
    EXPECT_EQ(RelevanceAnswer("uuid of hardware as string"), kHardwareUuid);
    EXPECT_EQ(RelevanceAnswer("uuid of operating system as string"), kZoneUuid);
}

// No product_uuid is written, so its key has to be missing altogether, with one comma between the
// two that remain.
TEST_P(ClientInfoAnswers, UnknownFactsAreLeftOut) {
    machine.Write("sys/class/dmi/id/chassis_serial", "S1\n");
    machine.Write("etc/zones/index", std::string("global:installed:/:") + kZoneUuid + "\n");
    EXPECT_EQ(Info(), std::string("{\"hardwareSerial\":\"S1\",\"osUuid\":\"") + kZoneUuid + "\"}");
}

// The first document is kept for the life of the process, even an empty one.
TEST_P(ClientInfoAnswers, TheFirstDocumentIsKept) {
    machine.Write("sys/class/dmi/id/chassis_serial", "");
    EXPECT_EQ(Info(), "{}");
    machine.Write("sys/class/dmi/id/chassis_serial", "S2\n");
    machine.Write("sys/class/dmi/id/product_uuid", kHardwareUuid);
    // Still empty although both files now have content, because the document from the first
    // evaluation is reused.
    EXPECT_EQ(Info(), "{}");
}

// A hardware layer that fails gives no document and keeps nothing: the next call reads again.
TEST_P(ClientInfoAnswers, AFailingHardwareLayerIsAskedAgain) {
    std::filesystem::create_directories(machine.Path() + "/sys/class/dmi/id");
    const std::string serial = machine.Path() + "/sys/class/dmi/id/chassis_serial";
    // A link to itself cannot be resolved, so opening it fails with an error other than "not
    // found". That makes the layer fail instead of reporting an unknown serial.
    std::filesystem::create_symlink(serial, serial);
    EXPECT_EQ(Info(), "evaluate: ArgumentDoesNotExist");
    // Removes the link itself, which remove does not follow; writing through it would run into the
    // same loop.
    std::filesystem::remove(serial);
    machine.Write("sys/class/dmi/id/chassis_serial", "S3\n");
    EXPECT_EQ(Info(), "{\"hardwareSerial\":\"S3\"}");
}

TEST_P(ClientInfoAnswers, SerialsAreEscaped) {
    // The file holds a"b\c. In the JSON text the quote and the backslash each gain a backslash,
    // giving a\"b\\c.
    machine.Write("sys/class/dmi/id/chassis_serial", "a\"b\\c\n");
    EXPECT_EQ(Info(), "{\"hardwareSerial\":\"a\\\"b\\\\c\"}");
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientInfoAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
