// "module" through a library context of the test's own, and "bios", which has no value here.
#include "relevance/engine/contexts/InspectorLibraryContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Testing;

// The one listed module: any distinct address stands for its entry.
const char hostEntry = 0;

const InspectorLibraryInfo* HostEntry() {
    return reinterpret_cast<const InspectorLibraryInfo*>(&hostEntry);
}

const InspectorLibraryInfo* FindHostByName(const unsigned char* name, std::uint32_t length) {
    const char host[] = "HostApplication";
    return length == sizeof host - 1 && std::memcmp(name, host, length) == 0 ? HostEntry()
                                                                             : nullptr;
}

const InspectorLibraryInfo* FindHostByNumber(std::uint32_t n) {
    return n == 0 ? HostEntry() : nullptr;
}

class LibraryTestContext : public InspectorContext, public InspectorLibraryContext {};

class ModuleAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        context.FindByName = &FindHostByName;
        context.FindByNumber = &FindHostByNumber;
    }
    ScopedLocale locale;
    LibraryTestContext context;
};

TEST_P(ModuleAnswers, TheHostModuleAndItsVersionInformation) {
    EXPECT_EQ(RelevanceAnswer("names of modules", &context), "HostApplication");
    EXPECT_EQ(RelevanceAnswer("name of module \"HostApplication\"", &context), "HostApplication");
    EXPECT_EQ(RelevanceAnswer("exists module \"hostapplication\"", &context), "False");
    EXPECT_EQ(RelevanceAnswer("version string \"ProductVersion\" of module \"HostApplication\" = "
                              "version of module \"HostApplication\" as string",
                              &context),
              "True");
    EXPECT_EQ(
        RelevanceAnswer("version string \"NoSuchKey\" of module \"HostApplication\"", &context),
        "evaluate: ArgumentDoesNotExist");
}

TEST_P(ModuleAnswers, ContextsWithoutModules) {
    EXPECT_EQ(RelevanceAnswer("number of modules"), "evaluate: NoInspectorContext");
    LibraryTestContext empty;
    EXPECT_EQ(RelevanceAnswer("exists module \"HostApplication\"", &empty),
              "evaluate: InspectorLibraryContextError");
    EXPECT_EQ(RelevanceAnswer("number of modules", &empty),
              "evaluate: InspectorLibraryContextError");
}

TEST_P(ModuleAnswers, BiosHasNoValue) {
    EXPECT_EQ(RelevanceAnswer("bios"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("number of bioses"), "0");
    EXPECT_EQ(RelevanceAnswer("number of (dates of it; versions of it) of bioses"), "0");
}

INSTANTIATE_TEST_SUITE_P(Locales, ModuleAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
