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

std::string ObjectsRepository() {
    return "service\tnetwork/ssh\n"
           "pg\tgeneral\tframework\t0\n"
           "property\tenabled\t1\ttrue\n"
           "property\tentity_stability\t5\tUnstable\n"
           "pg\tempty\tapplication\t2\n"
           "instance\tdefault\n"
           "pg\tstart\tmethod\t1\n"
           "property\texec\t5\tonline\n"
           "property\tcount\t2\t18446744073709551615\n"
           "property\tsmall\t2\t42\n"
           "property\tint\t3\t-17\n"
           "property\tstamp\t4\t7.5\n"
           "property\tbefore\t4\t-4294967296.1\n"
           "property\tblob\t6\tdeadbeef\n"
           "property\tlist\t5\tone\ttwo\tthree\n"
           "property\tnone\t5\n"
           "pg\tvolatile\tapplication\t3\n"
           "instance\tother\n";
}

TEST_P(SMFInspectors, InstancesGroupsPropertiesAndValues) {
    Repository(ObjectsRepository());
    const std::string ssh = "service \"network/ssh\" of smf";
    const std::string start = "property group \"start\" of instance \"default\" of " + ssh;
    // A phrase about "it" is asked of the object in parentheses.
    auto Of = [](const std::string& phrase, const std::string& object) {
        if (phrase.find(" it") == std::string::npos) return phrase + " of " + object;
        return "(" + phrase + ") of (" + object + ")";
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Of("names of instances", ssh), "default; other"},
        {Of("exists instance \"missing\"", ssh), "False"},
        {Of("names of property groups", ssh), "general; empty"},
        {Of("number of properties of property group \"empty\"", ssh), "0"},
        {Of("exists property \"x\" of property group \"empty\"", ssh), "False"},
        // An instance lists and finds only its own groups.
        {Of("names of property groups of instance \"default\"", ssh), "start; volatile"},
        {Of("exists property group \"general\" of instance \"default\"", ssh), "False"},
        {"(it as string = name of it) of property groups of instances of " + ssh, "True; True"},
        {"(it as string = name of it) of properties of property groups of " + ssh, "True; True"},
        {Of("type of it", start), "method"},
        {Of("fmri of it as string", start), "svc:/network/ssh:default/:properties/start"},
        {Of("fmri of instance \"default\"", ssh) + " as string", "svc:/network/ssh:default"},
        // Flags: odd words are non-persistent.
        {"(name of it, nonpersistent flag of it) of property groups of " + ssh,
         "general, False; empty, False"},
        {Of("nonpersistent flags of property groups of instance \"default\"", ssh), "True; True"},
        // Ways back up.
        {Of("exists parent service of it", start), "False"},
        {Of("name of parent instance of it", start), "default"},
        {Of("exists parent instance of property group \"general\"", ssh), "False"},
        {Of("name of parent service of property group \"general\"", ssh), "network/ssh"},
        {Of("name of parent service of instance \"other\"", ssh), "network/ssh"},
        // Properties and values.
        {Of("names of properties of it", start),
         "exec; count; small; int; stamp; before; blob; list; none"},
        {Of("type of property \"exec\" of it", start), "SCF_TYPE_ASTRING"},
        {Of("fmri of property \"exec\" of it", start) + " as string",
         "svc:/network/ssh:default/:properties/start/exec"},
        {Of("(it as string, type of it) of values of property \"exec\" of it", start),
         "online, SCF_TYPE_ASTRING"},
        {Of("values of property \"exec\" of it as integer", start), "evaluate: ValueNotConverted"},
        {Of("values of property \"small\" of it as integer", start), "42"},
        {Of("values of property \"small\" of it as string", start), "42"},
        {Of("values of property \"int\" of it as string", start), "-17"},
        {Of("values of property \"blob\" of it as string", start), ""},
        {Of("types of values of property \"blob\" of it", start), "SCF_TYPE_OPAQUE"},
        {Of("(seconds value of it, nanoseconds value of it, it as string) of (values of "
            "property \"stamp\" of it as smf time)",
            start),
         "7, 5, 7 seconds 5 nanoseconds"},
        {Of("values of property \"before\" of it as string", start),
         "-4294967296 seconds 1 nanoseconds"},
        {Of("values of property \"list\" of it as string", start), "one; two; three"},
        {Of("number of values of property \"none\" of it", start), "0"},
        {Of("values of property \"enabled\" of property group \"general\"", ssh) + " as boolean",
         "True"},
        {Of("values of property \"enabled\" of property group \"general\"", ssh) + " as string",
         "True"},
        {Of("values of property \"count\" of it as integer", start),
         "evaluate: RequiredValueWouldOverflow"},
        {Of("values of property \"count\" of it as string", start),
         "evaluate: RequiredValueWouldOverflow"},
    };
    Testing::ScopedLocale locale(GetParam());
    ASSERT_TRUE(locale.Active());
    for (const auto& [text, answer] : cases)
        EXPECT_EQ(RelevanceAnswer(text), answer) << text;
    EXPECT_EQ(SolSCF::Handle::s_refcount, 0u);
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
}

TEST_P(SMFInspectors, RefusedNamesAndDeletedServices) {
    Repository(ObjectsRepository());
    Testing::ScopedLocale locale(GetParam());
    SCFStandIn::FailCall("scf_service_get_instance", 1, 1006);
    EXPECT_THROW(RelevanceAnswer("instance \"default\" of service \"network/ssh\" of smf"),
                 SolSCF::ServiceGetInstanceError);
    SCFStandIn::FailCall("scf_pg_get_flags", 1, 1006);
    try {
        RelevanceAnswer("nonpersistent flags of property groups of service \"network/ssh\" of smf");
        ADD_FAILURE() << "no failure";
    } catch (const SolSCF::PGGetFlagsError& error) {
        EXPECT_EQ(error.code(), 1006);
        const ConstData message = error.Message();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.begin()), message.Size()),
                  "Error in SCF library call scf_pg_get_flags(): Invalid argument");
    }
    // A service deleted while a walk holds it.
    SCFStandIn::DeleteService("network/ssh");
    EXPECT_THROW(RelevanceAnswer("names of services of smf"), SolSCF::ServiceGetNameError);
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
}

TEST_P(SMFInspectors, SnapshotsAndTheirParts) {
    Repository("service\tnetwork/ssh\n"
               "pg\tgeneral\tframework\t0\n"
               "instance\tdefault\n"
               "pg\tstart\tmethod\t1\n"
               "snapshot\tinitial\n"
               "snapshot\trunning\n"
               "level\n"
               "pg\tstart\tmethod\t1\n"
               "snapshot\tlast-import\n"
               "level\n"
               "pg\tstart\tmethod\t0\n"
               "level\n"
               "pg\tgeneral\tframework\t0\n"
               "instance\tbare\n");
    const std::string instance = "instance \"default\" of service \"network/ssh\" of smf";
    auto Snap = [&](const char* name) {
        return "snapshot \"" + std::string(name) + "\" of " + instance;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"names of snapshots of " + instance, "initial; running; last-import"},
        {"(it as string = name of it) of snapshots of " + instance, "True; True; True"},
        {"number of snapshots of instance \"bare\" of service \"network/ssh\" of smf", "0"},
        {"exists snapshot \"never\" of " + instance, "False"},
        {"name of parent instance of " + Snap("running"), "default"},
        // Parts: none, the instance part only, both.
        {"number of parts of " + Snap("initial"), "0"},
        {"exists instance part of " + Snap("initial"), "False"},
        {"number of parts of " + Snap("running"), "1"},
        {"exists instance part of " + Snap("running"), "True"},
        {"exists service part of " + Snap("running"), "False"},
        {"names of property groups of parts of " + Snap("last-import"), "start; general"},
        {"names of property groups of service part of " + Snap("last-import"), "general"},
        {"exists property group \"general\" of instance part of " + Snap("last-import"), "False"},
        {"nonpersistent flag of property group \"start\" of instance part of " + Snap("running"),
         "True"},
        // The ways back: a group of a part knows its part and snapshot, not an instance.
        {"name of parent snapshot of parent snapshot part of property groups of instance part "
         "of " +
             Snap("running"),
         "running"},
        {"exists parent instance of property groups of instance part of " + Snap("running"),
         "False"},
        {"exists parent service of property groups of instance part of " + Snap("running"),
         "False"},
        {"exists parent snapshot part of property group \"start\" of " + instance, "False"},
        {"name of parent snapshot of instance part of " + Snap("last-import"), "last-import"},
    };
    Testing::ScopedLocale locale(GetParam());
    ASSERT_TRUE(locale.Active());
    for (const auto& [text, answer] : cases)
        EXPECT_EQ(RelevanceAnswer(text), answer) << text;
    EXPECT_EQ(SolSCF::Handle::s_refcount, 0u);
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
}

TEST_P(SMFInspectors, SnapshotLevelsAreReadOnce) {
    Repository("service\ts\ninstance\ti\nsnapshot\tboth\nlevel\nlevel\n");
    auto scope = SolSCF::LocalScope::create(true);
    auto service = SolSCF::Service::create(scope, true);
    ASSERT_FALSE(SolSCF::getNamedService(*scope, "s", *service));
    auto instance = SolSCF::Instance::create(scope, true);
    ASSERT_FALSE(SolSCF::getNamedInstance(*service, "i", *instance));
    auto wrapper = SolSCF::Snapshot::create(scope, true);
    ASSERT_FALSE(SolSCF::getNamedSnapshot(*instance, "both", *wrapper));
    const smf_snapshot snapshot(wrapper);
    EXPECT_FALSE(wrapper);
    snapshot.getInstanceSnaplevel();
    snapshot.getServiceSnaplevel();
    const smf_snapshot copy = snapshot;
    copy.getServiceSnaplevel();
    EXPECT_EQ(SCFStandIn::Count("scf_snapshot_get_base_snaplevel"), 1);
    EXPECT_EQ(SCFStandIn::Count("scf_snaplevel_get_next_snaplevel"), 1);
    // A failed read leaves the parts undetermined, so the next request reads again.
    auto again = SolSCF::Snapshot::create(scope, true);
    ASSERT_FALSE(SolSCF::getNamedSnapshot(*instance, "both", *again));
    const smf_snapshot fresh(again);
    SCFStandIn::FailCall("scf_snaplevel_get_next_snaplevel", 1, 1006);
    EXPECT_THROW(fresh.getInstanceSnaplevel(), SolSCF::SnaplevelGetNextSnaplevelError);
    EXPECT_NO_THROW(fresh.getServiceSnaplevel());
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
