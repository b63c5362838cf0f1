// The zone vocabulary end to end over a machine of the test's own (kernel table, index and
// configuration files) and over this machine's one global zone.
#include "relevance/inspectors/solaris/zones/ZoneInspectors.h"

#include "platform/root/UnixPlatformRoot.h"
#include "relevance/inspectors/solaris/binding/LibXML2API.h"
#include "relevance/inspectors/solaris/binding/ZoneAPI.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Asks relevance expressions as text and compares the rendered answers, a failing one appearing as
// "evaluate:" and the error's name. Zones puts them to the system's own zones, ZoneMachine to a
// temporary root whose proc/zones, index and XML files its constructor writes. Both go through
// Check, under the locale given as the test parameter.
struct Case {
    const char* text;
    const char* answer;
};

class Zones : public testing::TestWithParam<const char*> {
protected:
    void Check(const std::vector<Case>& cases) {
        Testing::ScopedLocale locale(GetParam());
        ASSERT_TRUE(locale.Active());
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
    }
};

// ZoneConfigFile::read refuses the name "global", so comment and autoboot do not exist here. An id
// of -1 simply matches no zone, while 2147483648, one past the largest signed 32-bit number, is an
// error.
TEST_P(Zones, ThisMachinesGlobalZone) {
    ZoneAPI::ForgetNumberingForTesting();
    Check({
        {"names of zones", "global"},
        {"id of zone \"global\"", "0"},
        {"execution state of zone \"global\"", "running"},
        {"exists comment of zone \"global\"", "False"},
        {"exists autoboot value of zone \"global\"", "False"},
        {"number of inherited package directories of zone \"global\"", "0"},
        {"name of zone of process 1", "global"},
        {"pid of init process of zone \"global\"", "1"},
        {"exists zone \"other\"", "False"},
        {"exists zone (-1)", "False"},
        {"zone 2147483648", "evaluate: RequiredValueWouldOverflow"},
    });
}

// Holds both kinds of zone: beta with an id in the kernel table, alpha with an index line and a
// file but no id.
class ZoneMachine : public Zones {
protected:
    ZoneMachine() : root_(UnixPlatform::platformRootVariable, folder_.Path()) {
        std::filesystem::create_directories(folder_.Child("etc/zones"));
        std::filesystem::create_directories(folder_.Child("proc"));
        // id, name, raw status, init pid, boot args, brand, memory cap, class, flags
        folder_.WriteFile("proc/zones", "0\tglobal\t4\t1\t\tnative\t0\tTS\t0\n"
                                        "2\tbeta\t4\t1\t-m verbose\tlx\t0\tFSS\t8\n");
        folder_.WriteFile("etc/zones/index",
                          "global:installed:/\n"
                          "alpha:installed:/zones/alpha:4C4C4544-0035-3010-8052-B4C04F4B4E32\n"
                          "beta:running:/zones/beta\n");
        // The cap is 2^63, which fits the unsigned 64-bit field but is one more than a signed
        // 64-bit value holds; hence the overflow in EveryValue.
        folder_.WriteFile("etc/zones/alpha.xml",
                          "<zone name=\"alpha\" zonepath=\"/zones/alpha\" autoboot=\"false\" "
                          "bootargs=\"-s\"><network address=\"10.0.0.2\" physical=\"net0\"/>"
                          "<network address=\"10.0.0.3\" physical=\"net0\"/>"
                          "<attr name=\"comment\" value=\"a zone\"/>"
                          "<mcap physcap=\"9223372036854775808\"/></zone>");
        // Brand, class and cap differ from beta's kernel row (lx, FSS, 0), so an answer shows
        // which source it came from.
        folder_.WriteFile("etc/zones/beta.xml",
                          "<zone name=\"beta\" zonepath=\"/zones/beta\" brand=\"file-brand\" "
                          "scheduling-class=\"RT\"><mcap physcap=\"1024\"/></zone>");
        ZoneAPI::ForgetNumberingForTesting();
    }

    // Declared before `root_`, whose initialiser takes the folder's path; members are built in
    // declaration order.
    Testing::TemporaryFolder folder_;
    Testing::ScopedEnvironment root_;
};

// Alpha has no id, hence no execution state, and its comment and boot arguments come from the
// file. For beta the kernel wins: a cap of 0 there hides the file's 1024. Boot arguments count
// from 1, so "-m verbose" has a second but no number 0 or 3. Both interfaces of alpha are named
// net0, and the singular form answers the first.
TEST_P(ZoneMachine, EveryValue) {
    Check({
        {"names of zones", "global; beta; alpha"},
        {"exists id of zone \"alpha\"", "False"},
        {"exists execution state of zone \"alpha\"", "False"},
        {"brand of zone \"alpha\"", "native"},
        {"configuration state of zone \"alpha\"", "installed"},
        {"autoboot value of zone \"alpha\"", "False"},
        {"boot arguments of zone \"alpha\"", "-s"},
        {"comment of zone \"alpha\"", "a zone"},
        {"physical memory cap of zone \"alpha\"", "evaluate: RequiredValueWouldOverflow"},
        {"addresses of network interfaces of zone \"alpha\"", "10.0.0.2; 10.0.0.3"},
        {"address of network interface \"net0\" of zone \"alpha\"", "10.0.0.2"},
        {"(name of it, it as string) of network interface \"net0\" of zone \"alpha\"",
         "net0, net0"},
        {"uuid of zone \"alpha\" as string", "4c4c4544-0035-3010-8052-b4c04f4b4e32"},
        {"name of zone (uuid \"4C4C4544-0035-3010-8052-B4C04F4B4E32\")", "alpha"},
        {"id of zone \"beta\"", "2"},
        {"name of zone 2", "beta"},
        {"zone 2 as string", "beta"},
        {"execution state of zone \"beta\"", "running"},
        {"brand of zone \"beta\"", "lx"},
        {"scheduling class of zone \"beta\"", "FSS"},
        {"exclusive ip of zone \"beta\"", "True"},
        {"exists physical memory cap of zone \"beta\"", "False"},
        {"boot argument 2 of zone \"beta\"", "verbose"},
        {"exists boot argument 3 of zone \"beta\"", "False"},
        {"exists boot argument 0 of zone \"beta\"", "False"},
        {"path of zone \"beta\"", "/zones/beta"},
        {"exists uuid of zone \"beta\"", "False"},
    });
}

// Listing, ids and states need no XML, so a library that cannot be opened breaks just the values
// that want the configuration file.
TEST_P(ZoneMachine, WithoutLibxml2OnlyConfigurationValuesFail) {
    LibXML2API::CloseForTesting();
    LibXML2API::SetPathsForTesting({"/nonexistent/libxml2.so"});
    Check({
        {"comment of zone \"alpha\"", "evaluate: LibXML2APIOpenError"},
        {"brand of zone \"alpha\"", "evaluate: LibXML2APIOpenError"},
        {"names of zones", "global; beta; alpha"},
        {"id of zone \"beta\"", "2"},
        {"execution state of zone \"beta\"", "running"},
        {"configuration state of zone \"alpha\"", "installed"},
    });
    // Makes the library loadable again, for later tests as well; the check after it shows that a
    // failed open is not final.
    LibXML2API::SetPathsForTesting({});
    Check({{"comment of zone \"alpha\"", "a zone"}});
}

// ZoneMachine derives from Zones but is a suite of its own, so it needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Locales, Zones, testing::Values("C", "C.UTF-8"));
INSTANTIATE_TEST_SUITE_P(Locales, ZoneMachine, testing::Values("C", "C.UTF-8"));

} // namespace
