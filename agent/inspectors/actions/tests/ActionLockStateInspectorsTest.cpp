// The action lock state inspectors over settings files of the test's own, a system record and a
// server clock of the test's own: the two words, dated locks on either side of the server's
// clock (the first instant of 1970 included), the controllers, and the contexts without what the
// inspectors need.
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/contexts/InspectorSystemContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace corevocabulary;

constexpr std::int64_t cSecond = 1000000;
// The server's clock in these tests: Tue, 14 Nov 2023 22:13:20 +0000.
constexpr std::int64_t cServerDate = 1700000000 * cSecond;

std::uint32_t controller = 0;

bool SystemData(InspectorSystemData* data) {
    if (data == nullptr) return false;
    data->ActionLockController = controller;
    return true;
}

class LockContext : public InspectorContext,
                    public InspectorSystemContext,
                    public InspectorSettingsContext,
                    public InspectorDeploymentContext {
public:
    LockContext() { GetInspectorSystemData = &SystemData; }
    SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const override {
        return UnixPlatform::ZELSettingStore();
    }
    SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const override {
        return UnixPlatform::ZELSitesStore();
    }
    SettingStore<UnixSettingIterator>& Settings() const override {
        return UnixPlatform::ZELSettingStore();
    }
    void GetDeploymentData(InspectorDeploymentData* data) const override {
        data->apparentServerDate = serverDate;
    }
    std::int64_t serverDate = cServerDate;
};

class LockAnswers : public ConfigFilesFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
        controller = 0;
    }
    void SetLock(const std::string& value, std::int64_t seconds = 1690000000) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Set(U8("Client"), U8("__LockState"),
                                                        StdToUTF8Ref(value),
                                                        Instant(seconds * cSecond), nullptr));
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }
    // locked, lock string, expiration date, cast.
    std::string State() {
        return Answer("locked of action lock state") + " | " +
               Answer("lock string of action lock state") + " | " +
               Answer("expiration dates of action lock state") + " | " +
               Answer("action lock state as string");
    }

    Testing::ScopedLocale locale;
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    LockContext context;
};

TEST_P(LockAnswers, TheWordsAndTheDates) {
    const struct {
        const char* value;
        const char* state;
    } cases[] = {
        {"TRUE", "True | Yes | <none> | "},
        {"true", "True | Yes | <none> | "},
        {"False", "False |  | <none> | "},
        // An hour after the server's clock, and an hour before.
        {"Tue, 14 Nov 2023 23:13:20 +0000",
         "True | Yes | Tue, 14 Nov 2023 23:13:20 +0000 | Tue, 14 Nov 2023 23:13:20 +0000"},
        {"Tue, 14 Nov 2023 21:13:20 +0000", "False |  | Tue, 14 Nov 2023 21:13:20 +0000 | "},
        // The first instant of 1970 is a lock that ended long ago, not one without end.
        {"Thu, 01 Jan 1970 00:00:00 +0000", "False |  | Thu, 01 Jan 1970 00:00:00 +0000 | "},
    };
    for (const auto& c : cases) {
        SetLock(c.value);
        EXPECT_EQ(State(), c.state) << c.value;
    }
    EXPECT_EQ(Answer("effective date of action lock state"), "Sat, 22 Jul 2023 04:26:40 +0000");
}

TEST_P(LockAnswers, WithoutAServerClockTheLocalClockDecides) {
    context.serverDate = 0;
    SetLock("Tue, 14 Nov 2023 23:13:20 +0000");
    EXPECT_EQ(Answer("locked of action lock state"), "False");
    SetLock("Wed, 01 Jan 2098 00:00:00 +0000");
    EXPECT_EQ(Answer("locked of action lock state"), "True");
}

TEST_P(LockAnswers, TheControllers) {
    SetLock("Tue, 14 Nov 2023 23:13:20 +0000");
    const struct {
        std::uint32_t value;
        const char* name;
    } cases[] = {{0, "client"}, {1, "console"}, {2, "nobody"}, {7, "nobody"}};
    for (const auto& c : cases) {
        controller = c.value;
        EXPECT_EQ(Answer("controller of action lock state"), c.name) << c.value;
    }
    // Nobody controls the lock: no dates and no cast, but "locked" still answers.
    controller = 2;
    EXPECT_EQ(State(), "True | Yes | <none> | evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("exists effective date of action lock state"), "False");
}

TEST_P(LockAnswers, WithoutTheSettingOnlyTheControllerAnswers) {
    EXPECT_EQ(Answer("controller of action lock state"), "client");
    EXPECT_EQ(Answer("exists locked of action lock state"), "False");
    EXPECT_EQ(Answer("exists lock string of action lock state"), "False");
    EXPECT_EQ(Answer("exists effective date of action lock state"), "False");
    EXPECT_EQ(Answer("action lock state as string"), "evaluate: ArgumentDoesNotExist");
}

TEST_P(LockAnswers, NotInAContextWithoutWhatTheLockNeeds) {
    EXPECT_EQ(RelevanceAnswer("exists action lock state", nullptr), "evaluate: NoInspectorContext");
    LockContext empty;
    empty.GetInspectorSystemData = nullptr;
    EXPECT_EQ(RelevanceAnswer("exists action lock state", &empty),
              "evaluate: InspectorSystemContextError");
}

INSTANTIATE_TEST_SUITE_P(Locales, LockAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(LockVocabulary, Phrases) {
    EXPECT_EQ(TypeNamed("action lock state").Fingerprint(), nullptr);
    ExpectProperties({
        {"", "action lock state", "action lock states", "", "action lock state", UnknownDependency},
        {"action lock state", "locked", "lockeds", "", "boolean", UnknownDependency},
        {"action lock state", "expiration date", "expiration dates", "", "time", UnknownDependency},
        {"action lock state", "effective date", "effective dates", "", "time", UnknownDependency},
        {"action lock state", "controller", "controllers", "", "string", UnknownDependency},
        {"action lock state", "lock string", "lock strings", "", "string", UnknownDependency},
    });
}

} // namespace
