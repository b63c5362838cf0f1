// The owners of library objects over a fixture repository: one handle shared by every live
// object, walks and their misuse, texts up to the limit, lookups that find nothing or fail, and
// steps to parents and snapshot levels.
#include "relevance/inspectors/solaris/scf/SolSCF.h"

#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/inspectors/solaris/scf/tests/SCFStandIn.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SolSCF;

const std::string kLongName(119, 'n');

// Tab-separated records, each belonging to a fitting record above it. The tests depend on this
// layout: `general` is a group of the service and `start` one of the instance `default`; the
// snapshots `initial`, `running` and `last-import` have 0, 1 and 2 levels; the second service has
// no children.
std::string Repository() {
    return "service\tnetwork/ssh\n"
           "pg\tgeneral\tframework\t0\n"
           "property\tenabled\t1\ttrue\n"
           "instance\tdefault\n"
           "pg\tstart\tmethod\t1\n"
           "property\texec\t5\t/lib/svc/method/sshd start\n"
           "snapshot\tinitial\n"
           "snapshot\trunning\n"
           "level\n"
           "pg\tstart\tmethod\t1\n"
           "snapshot\tlast-import\n"
           "level\n"
           "level\n"
           "service\t" +
           kLongName + "\n";
}

std::string TextOfInternal(const InspectorInternalError& error) {
    const ConstData message = error.Message();
    return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
}

class SolSCFWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        SCFStandIn::Library();
        SCFStandIn::Reset();
        std::filesystem::create_directories(root.Child("etc/svc"));
        root.WriteFile("etc/svc/repository.fixture", Repository());
    }
    void TearDown() override { SCFStandIn::Reset(); }

    // The lookup returns true for absence, hence EXPECT_FALSE. A missing service is recorded as a
    // test failure, but the wrapper is returned all the same, with a library object that was never
    // filled.
    SharingPtr<Service> ServiceNamed(const SharingPtr<LocalScope>& scope, const char* name) {
        auto service = Service::create(scope, true);
        EXPECT_FALSE(getNamedService(*scope, name, *service)) << name;
        return service;
    }

    Testing::TemporaryFolder root;
    // Declared after `root` because it needs the folder's path. As a member it takes effect before
    // SetUp and so before the first bind.
    Testing::ScopedEnvironment environment{"ZEL_PLATFORM_ROOT", root.Path()};
};

TEST_F(SolSCFWrappers, OneHandleWhileAnyObjectLives) {
    const long binds = SCFStandIn::Count("bind");
    {
        // Declared outside the inner blocks so that the services outlive the `scope` variables;
        // each wrapper shares ownership of its LocalScope and thereby keeps the handle bound.
        SharingPtr<Service> first, second;
        {
            auto scope = LocalScope::create(true);
            first = ServiceNamed(scope, "network/ssh");
        }
        {
            auto scope = LocalScope::create(true);
            second = ServiceNamed(scope, "network/ssh");
        }
        // Each LocalScope holds a Handle of its own, so two scopes count 2 although the library
        // was bound once.
        EXPECT_EQ(Handle::s_refcount, 2u);
        EXPECT_EQ(SCFStandIn::Count("bind"), binds + 1);
        EXPECT_EQ(getName(*first), "network/ssh");
        // Releases the first service, its scope and that scope's Handle: the count goes from 2 to
        // 1, and the library stays bound for the second.
        first = SharingPtr<Service>();
        EXPECT_EQ(Handle::s_refcount, 1u);
        EXPECT_EQ(SCFStandIn::Count("unbind"), 0);
    }
    EXPECT_EQ(Handle::s_refcount, 0u);
    EXPECT_EQ(Handle::s_handle, nullptr);
    EXPECT_EQ(SCFStandIn::Count("unbind"), 1);
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
}

TEST_F(SolSCFWrappers, FailedBindLeavesNoHandle) {
    SCFStandIn::FailCall("scf_handle_bind", 1, 1019);
    try {
        LocalScope::create(true);
        ADD_FAILURE() << "bound";
    } catch (const HandleBindError& error) {
        EXPECT_EQ(error.code(), 1019);
    }
    // Binding comes after scf_handle_create, so a library handle already exists when it fails.
    // Without cleanup it would show up in `live`, or stay in s_handle for the next scope to use
    // unbound.
    EXPECT_EQ(Handle::s_handle, nullptr);
    EXPECT_EQ(Handle::s_refcount, 0u);
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
    // Without the fixture the bind fails as well.
    std::filesystem::remove(root.Child("etc/svc/repository.fixture"));
    EXPECT_THROW(LocalScope::create(true), HandleBindError);
}

TEST_F(SolSCFWrappers, WalksInRepositoryOrder) {
    auto scope = LocalScope::create(true);
    IteratorWrapper<ServiceIteratorTraits> services;
    // The scope is passed twice, once to keep the library open and once as the parent to walk.
    // With `start` false the walk begins at the first next().
    services.init(scope, scope, false);
    std::vector<std::string> names;
    // One Service is refilled at each step, so its library object has to exist before the walk,
    // and each name is read before the next step replaces it.
    for (auto service = Service::create(scope, true); services.next(*service);)
        names.push_back(getName(*service));
    EXPECT_EQ(names, (std::vector<std::string>{"network/ssh", kLongName}));
    // A parent without children: the first step ends the walk.
    auto lonely = ServiceNamed(scope, kLongName.c_str());
    IteratorWrapper<InstanceOfServiceIteratorTraits> instances;
    // Here the start happens inside init. Having no children is no failure of the start; the first
    // step reports the end instead.
    instances.init(scope, lonely, true);
    auto instance = Instance::create(scope, true);
    EXPECT_FALSE(instances.next(*instance));
    // Starting again walks from the beginning.
    services.init(scope, scope, true);
    auto service = Service::create(scope, true);
    ASSERT_TRUE(services.next(*service));
    EXPECT_EQ(getName(*service), "network/ssh");
}

TEST_F(SolSCFWrappers, MisusedWalksAreInternalErrors) {
    auto scope = LocalScope::create(true);
    auto service = Service::create(scope, true);
    IteratorWrapper<ServiceIteratorTraits> walk;
    try {
        // The walk was never given a scope, so its state is still `unset` and needsStart() raises
        // the error before the library is asked for a step.
        walk.next(*service);
        ADD_FAILURE();
    } catch (const InspectorInternalError& error) {
        // The number in the text tells the two misuses apart: 304 for a walk that was not set up,
        // 307 below for one that has failed.
        EXPECT_EQ(TextOfInternal(error), "Inspector internal error (file: c/SolSCF line: 304)");
    }
    walk.init(scope, scope, false);
    SCFStandIn::FailCall("scf_iter_next_service", 1, 1006);
    // The start succeeds and only the step fails. next() sets the state to `failed` before it
    // throws, so a further next() is refused rather than retried.
    EXPECT_THROW(walk.next(*service), IterNextServiceError);
    EXPECT_EQ(walk.state(), IteratorHelper::failed);
    try {
        walk.next(*service);
        ADD_FAILURE();
    } catch (const InspectorInternalError& error) {
        EXPECT_EQ(TextOfInternal(error), "Inspector internal error (file: c/SolSCF line: 307)");
    }
}

TEST_F(SolSCFWrappers, TextsUpToTheLimitAndNoFurther) {
    auto scope = LocalScope::create(true);
    auto service = ServiceNamed(scope, kLongName.c_str());
    EXPECT_EQ(getName(*service), kLongName);
    // A library that reports more than it wrote: the text stops at the buffer.
    SCFStandIn::OverstateNextLength(50);
    // The library writes 119 characters but reports 119 + 50 = 169; a string built from the
    // reported length would run 50 characters past the text.
    EXPECT_EQ(getName(*service), kLongName);
    // The prefix makes this 5 + 119 = 124 characters, so a buffer just large enough for the name
    // would cut it short.
    EXPECT_EQ(getFMRI(*service), "svc:/" + kLongName);
}

TEST_F(SolSCFWrappers, LookupsTellAbsenceFromFailure) {
    auto scope = LocalScope::create(true);
    auto ssh = ServiceNamed(scope, "network/ssh");
    auto instance = Instance::create(scope, true);
    // The lookup has three outcomes: true for absent, false for found and filled, and an exception
    // for any other error, as the armed 1006 shows.
    EXPECT_TRUE(getNamedInstance(*ssh, "missing", *instance));
    EXPECT_FALSE(getNamedInstance(*ssh, "default", *instance));
    EXPECT_EQ(getName(*instance), "default");
    SCFStandIn::FailCall("scf_service_get_instance", 1, 1006);
    EXPECT_THROW(getNamedInstance(*ssh, "default", *instance), ServiceGetInstanceError);
    SCFStandIn::FailCall("scf_service_get_instance", 1, SCF_ERROR_NO_MEMORY);
    EXPECT_THROW(getNamedInstance(*ssh, "default", *instance), std::bad_alloc);
    // Only the instance's own groups.
    auto group = PropertyGroup::create(scope, true);
    EXPECT_TRUE(getNamedPG(*instance, "general", *group));
    EXPECT_FALSE(getNamedPG(*ssh, "general", *group));
    EXPECT_EQ(getType(*group), "framework");
    EXPECT_EQ(getFlags(*group), 0u);
    // A service deleted while held.
    SCFStandIn::DeleteService("network/ssh");
    // The wrapper still owns its library object; only the service behind it is gone, so this
    // surfaces as a failure of the call.
    EXPECT_THROW(getName(*ssh), ServiceGetNameError);
}

TEST_F(SolSCFWrappers, ParentsAndLevels) {
    auto scope = LocalScope::create(true);
    auto ssh = ServiceNamed(scope, "network/ssh");
    auto instance = Instance::create(scope, true);
    ASSERT_FALSE(getNamedInstance(*ssh, "default", *instance));
    auto group = PropertyGroup::create(scope, true);
    ASSERT_FALSE(getNamedPG(*instance, "start", *group));
    // A parent of another kind is an ordinary answer here, not an exception.
    EXPECT_FALSE(hasParentService(*group));
    EXPECT_TRUE(hasParentInstance(*group));
    EXPECT_FALSE(hasParentSnaplevel(*group));
    auto service = Service::create(scope, true);
    // True means that the parent is no service, so `service` has not been filled and must not be
    // read.
    EXPECT_TRUE(getParentService(*group, *service));
    auto parent = Instance::create(scope, true);
    EXPECT_FALSE(getParentInstance(*group, *parent));
    EXPECT_EQ(getName(*parent), "default");

    struct Case {
        const char* snapshot;
        int levels;
    };
    for (const Case& c : {Case{"initial", 0}, Case{"running", 1}, Case{"last-import", 2}}) {
        auto snapshot = Snapshot::create(scope, true);
        ASSERT_FALSE(getNamedSnapshot(*instance, c.snapshot, *snapshot));
        auto base = Snaplevel::create(scope, true);
        const bool noBase = getBaseSnaplevel(*snapshot, *base);
        EXPECT_EQ(noBase, c.levels == 0) << c.snapshot;
        // No base level was found, so `base` is unfilled and cannot be used to ask for the next
        // one.
        if (noBase) continue;
        auto next = Snaplevel::create(scope, true);
        // True means there is no further level: `running` stops after its one level, while
        // `last-import` has a second and gives false.
        EXPECT_EQ(getNextSnaplevel(*base, *next), c.levels == 1) << c.snapshot;
    }
}

TEST_F(SolSCFWrappers, ValuesOfAProperty) {
    auto scope = LocalScope::create(true);
    auto ssh = ServiceNamed(scope, "network/ssh");
    auto group = PropertyGroup::create(scope, true);
    ASSERT_FALSE(getNamedPG(*ssh, "general", *group));
    auto property = Property::create(scope, true);
    ASSERT_FALSE(getNamedProperty(*group, "enabled", *property));
    EXPECT_EQ(getType(*property), SCF_TYPE_BOOLEAN);
    auto value = Value::create(scope, true);
    getValue(*property, *value);
    EXPECT_EQ(getType(*value), SCF_TYPE_BOOLEAN);
    EXPECT_TRUE(getBoolean(*value));
    // The value holds a boolean, and reading it as a count fails instead of converting it.
    EXPECT_THROW(getCount(*value), ValueGetCountError);
    EXPECT_EQ(getBaseType(SCF_TYPE_FMRI), SCF_TYPE_ASTRING);
    SCFStandIn::FailCall("scf_value_type", 1, 1006);
    try {
        getType(*value);
        ADD_FAILURE();
    } catch (const ValueTypeError& error) {
        // The library was told to fail with 1006, yet the exception shows 1000, because
        // ValueTypeError is declared without fetching a code.
        EXPECT_EQ(error.code(), 1000);
    }
}

TEST_F(SolSCFWrappers, ThreadsShareTheHandleSafely) {
    // Evaluations on several threads make and drop scopes at once: the handle is bound and
    // unbound as a whole, and the count ends at zero.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            // Each round gives up its scope at the end, so the count can fall to zero again and
            // again while other threads are creating scopes, which exercises bind against unbind.
            for (int i = 0; i < 100; ++i) {
                auto scope = LocalScope::create(true);
                EXPECT_EQ(getName(*ServiceNamed(scope, "network/ssh")), "network/ssh");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The statics are read without SCF_API::Lock(), which requires every thread to have been
    // joined first.
    EXPECT_EQ(Handle::s_refcount, 0u);
    EXPECT_EQ(Handle::s_handle, nullptr);
    // How often the handle is bound depends on how the threads overlap, so only the balance of the
    // two counts is compared.
    EXPECT_EQ(SCFStandIn::Count("bind"), SCFStandIn::Count("unbind"));
    EXPECT_EQ(SCFStandIn::Count("live"), 0);
}

TEST(SolSCFTypes, Names) {
    // The defined numbers have gaps. 7, 101, 202 and 304 each follow directly on a defined number,
    // where a lookup that assumed unbroken ranges would give a wrong name.
    const std::pair<int, const char*> cases[] = {{0, "SCF_TYPE_INVALID"},
                                                 {1, "SCF_TYPE_BOOLEAN"},
                                                 {5, "SCF_TYPE_ASTRING"},
                                                 {100, "SCF_TYPE_USTRING"},
                                                 {303, "SCF_TYPE_NET_ADDR_V6"},
                                                 {7, "UNKNOWN"},
                                                 {101, "UNKNOWN"},
                                                 {202, "UNKNOWN"},
                                                 {304, "UNKNOWN"}};
    for (const auto& [type, name] : cases)
        EXPECT_STREQ(typeAsString(static_cast<scf_type_t>(type)), name) << type;
}

} // namespace
