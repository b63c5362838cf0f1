// The SMF vocabulary end to end over a fixture repository served by our stand-in library, under
// the C and C.UTF-8 locales; and without the library, in a process of its own.
#include "relevance/inspectors/solaris/scf/tests/SCFStandIn.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* text;
    const char* answer;
};

class SMFInspectors : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SCFStandIn::Library();
        SCFStandIn::Reset();
        std::filesystem::create_directories(root.Child("etc/svc"));
    }
    void TearDown() override { SCFStandIn::Reset(); }

    void Repository(const std::string& text) const {
        root.WriteFile("etc/svc/repository.fixture", text);
    }
    void Check(const std::vector<Case>& cases) {
        Testing::ScopedLocale locale(GetParam());
        ASSERT_TRUE(locale.Active());
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
        EXPECT_EQ(SolSCF::Handle::s_refcount, 0u);
        EXPECT_EQ(SCFStandIn::Count("live"), 0);
    }

    Testing::TemporaryFolder root;
    Testing::ScopedEnvironment environment{"ZEL_PLATFORM_ROOT", root.Path()};
};

TEST_P(SMFInspectors, ServicesInRepositoryOrder) {
    Repository("service\tsystem/zeta\n"
               "service\tnetwork/ssh\n"
               "instance\tdefault\n"
               "service\tapplication/caf\xc3\xa9\n");
    Check({
        {"exists smf", "True"},
        {"names of services of smf", "system/zeta; network/ssh; application/caf\xc3\xa9"},
        {"(it as string = name of it) of services of smf", "True; True; True"},
        {"name of service \"network/ssh\" of smf", "network/ssh"},
        {"fmri of service \"network/ssh\" of smf as string", "svc:/network/ssh"},
        {"exists service \"network/sshd\" of smf", "False"},
        {"exists service \"Network/ssh\" of smf", "False"},
        // A name holding a NUL finds nothing, not the shorter name.
        {"exists service \"network/ssh%00x\" of smf", "False"},
        {"exists service \"network/ssh%00\" of smf", "False"},
    });
}

TEST_P(SMFInspectors, EmptyRepositoryAndFailures) {
    Repository("");
    Check({
        {"number of services of smf", "0"},
        {"exists service \"a\" of smf", "False"},
    });
    // Library failures are no relevance errors: they leave the evaluation as they are.
    Repository("service\ta\n");
    Testing::ScopedLocale locale(GetParam());
    SCFStandIn::FailCall("scf_scope_get_service", 1, 1006);
    EXPECT_THROW(RelevanceAnswer("exists service \"a\" of smf"), SolSCF::ScopeGetServiceError);
    SCFStandIn::FailCall("scf_iter_next_service", 2, 1006);
    EXPECT_THROW(RelevanceAnswer("names of services of smf"), SolSCF::IterNextServiceError);
    SCFStandIn::FailCall("scf_service_get_name", 1, 1008);
    EXPECT_EQ(RelevanceAnswer("names of services of smf"), "evaluate: std::bad_alloc");
    // Without the fixture the handle cannot be bound; "smf" still exists.
    std::filesystem::remove(root.Child("etc/svc/repository.fixture"));
    EXPECT_EQ(RelevanceAnswer("exists smf"), "True");
    EXPECT_THROW(RelevanceAnswer("services of smf"), SolSCF::HandleBindError);
    EXPECT_EQ(SolSCF::Handle::s_refcount, 0u);
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
}

TEST_P(SMFInspectors, TwoWalksShareOneHandle) {
    Repository("service\ta\nservice\tb\n");
    const long binds = SCFStandIn::Count("bind");
    Check({{"(name of item 0 of it, name of item 1 of it) of (services of smf, services of smf)",
            "a, a; a, b; b, a; b, b"}});
    EXPECT_EQ(SCFStandIn::Count("bind"), binds + 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, SMFInspectors, testing::Values("C", "C.UTF-8"));

TEST(SMFWithoutLibrary, OpenErrorButSmfExists) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The product path "/lib/libscf.so" is missing on this machine.
            const bool ok = RelevanceAnswer("exists smf") == "True" &&
                            RelevanceAnswer("services of smf") == "evaluate: SCF_APIOpenError" &&
                            RelevanceAnswer("service \"a\" of smf") == "evaluate: SCF_APIOpenError";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
