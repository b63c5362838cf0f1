// The service configuration library binding: missing library, missing function, retry after a
// failed binding, and our stand-in bound once. The binding stays bound for the life of the
// process, so every case runs in a process of its own.
#include "relevance/inspectors/solaris/binding/SCF_API.h"

#include "platform/scf/UnixSCF.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string TextOf(const InspectorDefinedError& error) {
    const ConstData message = error.Message();
    return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
}

// Runs `body` in a child process; the child exits 0 when it returns normally.
template <class Body>
void InOwnProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SCF_API, ProductBindsOnlyTheSystemLibrary) {
    InOwnProcess([] {
        // No "/lib/libscf.so" on this machine.
        try {
            SCF_API::the();
            ADD_FAILURE() << "bound without a library";
        } catch (const SCF_APIOpenError& error) {
            EXPECT_EQ(TextOf(error), "Can not open Solaris SCF library");
        }
    });
}

TEST(SCF_API, MissingFunctionIsSymbolError) {
    InOwnProcess([] {
        SCF_API::SetLibPathForTesting(Testing::BuildPath(ZEL_SCF_LIBRARY_WITHOUT_DECODE));
        try {
            SCF_API::the();
            ADD_FAILURE() << "bound without scf_handle_decode_fmri";
        } catch (const SCF_APISymError& error) {
            EXPECT_EQ(TextOf(error), "Symbol(s) missing from Solaris SCF library");
        }
    });
}

TEST(SCF_API, FailedBindingIsRetriedAndBoundOneKept) {
    InOwnProcess([] {
        SCF_API::SetLibPathForTesting("/nonexistent/libscf.so");
        EXPECT_THROW(SCF_API::the(), SCF_APIOpenError);
        EXPECT_THROW(SCF_API::the(), SCF_APIOpenError);
        EXPECT_EQ(SCF_API::OpenAttemptsForTesting(), 2);
        SCF_API::SetLibPathForTesting(Testing::BuildPath(ZEL_SCF_LIBRARY));
        SCF_API& api = SCF_API::the();
        EXPECT_EQ(SCF_API::OpenAttemptsForTesting(), 3);
        EXPECT_EQ(&SCF_API::the(), &api);
        EXPECT_EQ(SCF_API::OpenAttemptsForTesting(), 3);
        // Every function is there, in list order.
        for (int index = 0; index < SCF_API::symbolCount; ++index)
            EXPECT_NE(api.getSym(index), nullptr) << index;
        const auto limit = api.fn<ssize_t (*)(uint32_t)>(SCF_API::limit);
        EXPECT_EQ(limit(SCF_LIMIT_MAX_NAME_LENGTH), 119);
        const auto strerror = api.fn<const char* (*)(scf_error_t)>(SCF_API::strerror);
        EXPECT_STREQ(strerror(SCF_ERROR_NOT_FOUND), "Entity not found");
    });
}

} // namespace
