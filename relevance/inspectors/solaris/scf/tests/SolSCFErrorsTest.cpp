// The failures of library calls: code and text of the failing call, calls without a code, and
// the out-of-memory code turned into std::bad_alloc.
#include "relevance/inspectors/solaris/scf/SolSCFErrors.h"

#include "relevance/inspectors/solaris/scf/tests/SCFStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <thread>

namespace {

std::string TextOf(const SolSCF::Error& error) {
    const ConstData message = error.Message();
    return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
}

class SolSCFErrors : public ::testing::Test {
protected:
    void SetUp() override {
        SCFStandIn::Library();
        SCFStandIn::Reset();
    }
    void TearDown() override { SCFStandIn::Reset(); }
    // Member initialisers run before SetUp, so the call there would come too late: the comma makes
    // Library() set the path before SCF_API::the() is evaluated.
    const SCF_API& api = (SCFStandIn::Library(), SCF_API::the());
};

TEST_F(SolSCFErrors, CodeAndTextOfTheFailingCall) {
    SCFStandIn::FailCall("scf_pg_get_flags", 1, 1005);
    std::uint32_t flags = 0;
    // The stand-in fails the call before looking at its object.
    ASSERT_NE(api.fn<int (*)(const scf_propertygroup_t*, std::uint32_t*)>(SCF_API::pg_get_flags)(
                  nullptr, &flags),
              0);
    try {
        SolSCF::PlatformError::throwOne<SolSCF::PGGetFlagsError>();
    } catch (const SolSCF::PGGetFlagsError& error) {
        EXPECT_EQ(error.code(), 1005);
        EXPECT_EQ(error.index(), SCF_API::pg_get_flags);
        EXPECT_EQ(TextOf(error),
                  "Error in SCF library call scf_pg_get_flags(): Object has been deleted");
        // A copy carries the same.
        const SolSCF::PGGetFlagsError copy = error;
        EXPECT_EQ(copy.code(), 1005);
        EXPECT_EQ(TextOf(copy), TextOf(error));
    }
}

TEST_F(SolSCFErrors, CallsWithoutCode) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        SCF_API::SymIndex index;
    };
    // Nothing is armed for these: the two classes never ask the library, so its current error
    // plays no part in their code or text.
    const Case cases[] = {
        {"scf_value_type", [] { SolSCF::PlatformError::throwOne<SolSCF::ValueTypeError>(); },
         SCF_API::value_type},
        {"scf_handle_create", [] { SolSCF::PlatformError::throwOne<SolSCF::HandleCreateError>(); },
         SCF_API::handle_create},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.name;
        } catch (const SolSCF::PlatformError& error) {
            EXPECT_EQ(error.code(), 1000) << c.name;
            EXPECT_EQ(error.index(), c.index) << c.name;
            EXPECT_EQ(TextOf(error), std::string("Error in SCF library call ") + c.name + "()");
        }
    }
}

TEST_F(SolSCFErrors, OutOfMemoryIsBadAlloc) {
    SCFStandIn::FailCall("scf_scope_get_service", 1, SCF_ERROR_NO_MEMORY);
    scf_service_t* none = nullptr;
    ASSERT_NE(api.fn<int (*)(const scf_scope_t*, const char*, scf_service_t*)>(
                  SCF_API::scope_get_service)(nullptr, "x", none),
              0);
    // The ScopeGetServiceError is built but never thrown, because check() throws std::bad_alloc
    // before throwOne reaches its own throw.
    EXPECT_THROW(SolSCF::PlatformError::throwOne<SolSCF::ScopeGetServiceError>(), std::bad_alloc);
    // Another code is the call's own failure.
    SCFStandIn::FailCall("scf_scope_get_service", 1, SCF_ERROR_NOT_FOUND);
    api.fn<int (*)(const scf_scope_t*, const char*, scf_service_t*)>(SCF_API::scope_get_service)(
        nullptr, "x", none);
    EXPECT_THROW(SolSCF::PlatformError::throwOne<SolSCF::ScopeGetServiceError>(),
                 SolSCF::ScopeGetServiceError);
}

TEST_F(SolSCFErrors, CodeIsPerThread) {
    SCFStandIn::FailCall("scf_limit", 1, 1006);
    ASSERT_EQ(api.fn<ssize_t (*)(std::uint32_t)>(SCF_API::limit)(SCF_LIMIT_MAX_NAME_LENGTH), -1);
    scf_error_t other = 0;
    // The new thread has made no failing call, so it reads no error, while 1006 stays in place for
    // this thread. The join comes before `other` is read.
    std::thread([&] { other = api.fn<scf_error_t (*)()>(SCF_API::error)(); }).join();
    EXPECT_EQ(other, SCF_ERROR_NONE);
    EXPECT_EQ(api.fn<scf_error_t (*)()>(SCF_API::error)(), 1006);
}

} // namespace
