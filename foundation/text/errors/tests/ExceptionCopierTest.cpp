// Copies of caught exceptions: each comes back through the most specific registered copier, as a
// CopiedStdException when only the standard-exception copier knows it, or as
// ExceptionCannotBeCopied; copies are thrown again on the same or another thread.
#include "foundation/text/errors/ExceptionCopier.h"

#include "foundation/text/errors/CopiedStdException.h"
#include "foundation/text/errors/ExceptionCannotBeCopied.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace CopierTest {

class DiskTrouble : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
class FullDisk : public DiskTrouble {
public:
    using DiskTrouble::DiskTrouble;
};
// Derived from a registered class but not registered itself.
class QuotaExceeded : public DiskTrouble {
public:
    using DiskTrouble::DiskTrouble;
};
// Thrown to make PoisonCopier (below) fail while copying.
class Poison {};

// Base first, so that the derived class's copier is tried before the base's.
const ExceptionCopierRegistration<DiskTrouble> diskTroubleCopier;
const ExceptionCopierRegistration<FullDisk> fullDiskCopier;

} // namespace CopierTest

using namespace CopierTest;

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

AutoPtr<CaughtException> CopyOf(const std::function<void()>& thrower) {
    try {
        thrower();
    } catch (...) {
        return CopyCurrentException();
    }
    ADD_FAILURE() << "nothing was thrown";
    return nullptr;
}

// The dynamic type and text of what `rethrow` throws.
struct Rethrown {
    std::type_index type = typeid(void);
    std::string text;
};

Rethrown RethrownBy(const std::function<void()>& rethrow) {
    try {
        rethrow();
    } catch (const DebuggableException& e) {
        return {typeid(e), Text(e.uwhat())};
    } catch (...) {
        ADD_FAILURE() << "not one of the system's exceptions";
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace

TEST(CopyCurrentException, EachExceptionComesBackThroughTheMostSpecificCopier) {
    struct Case {
        const char* label;
        std::function<void()> thrower;
        std::type_index type;
        std::string text;
    };
    const Case cases[] = {
        {"registered class", [] { throw DiskTrouble(U8("sector 7")); }, typeid(DiskTrouble),
         "sector 7"},
        {"registered later than its base", [] { throw FullDisk(U8("no space")); }, typeid(FullDisk),
         "no space"},
        {"unregistered subclass, copied as its registered base",
         [] { throw QuotaExceeded(U8("quota")); }, typeid(DiskTrouble), "quota"},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, typeid(CopiedStdException),
         std::bad_alloc().what()},
        {"other standard exception", [] { throw std::runtime_error("pipe closed"); },
         typeid(CopiedStdException), "pipe closed"},
        {"unregistered class of the system", [] { throw DataOverflow(); },
         typeid(CopiedStdException), "DataOverflow"},
        {"int", [] { throw 42; }, typeid(ExceptionCannotBeCopied), "ExceptionCannotBeCopied"},
        {"copy of a copy",
         [] { ConsumeAndThrowACopy(CopyOf([] { throw std::out_of_range("index"); })); },
         typeid(CopiedStdException), "index"},
        {"copy of a substitute", [] { ConsumeAndThrowACopy(CopyOf([] { throw 1.5; })); },
         typeid(ExceptionCannotBeCopied), "ExceptionCannotBeCopied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AutoPtr<CaughtException> copy = CopyOf(c.thrower);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Text(copy->uwhat()), c.text);
        EXPECT_STREQ(copy->what(), c.text.c_str());
        // ThrowACopy can be called again and again; each throw is a fresh copy.
        for (int i = 0; i < 2; ++i) {
            const Rethrown rethrown = RethrownBy([&] { copy->ThrowACopy(); });
            EXPECT_EQ(rethrown.type, c.type) << rethrown.type.name();
            EXPECT_EQ(rethrown.text, c.text);
        }
        const Rethrown consumed = RethrownBy([&] { ConsumeAndThrowACopy(std::move(copy)); });
        EXPECT_EQ(consumed.type, c.type) << consumed.type.name();
        EXPECT_EQ(consumed.text, c.text);
    }
}

TEST(CopyCurrentException, CopyIsRethrownOnAnotherThread) {
    AutoPtr<CaughtException> copy = CopyOf([] { throw FullDisk(U8("volume /var")); });
    Rethrown rethrown;
    std::thread worker(
        [&] { rethrown = RethrownBy([&] { ConsumeAndThrowACopy(std::move(copy)); }); });
    worker.join();
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(rethrown.type, std::type_index(typeid(FullDisk)));
    EXPECT_EQ(rethrown.text, "volume /var");
}

TEST(CopyCurrentException, ThreadsCopyAndRethrowAtTheSameTime) {
    constexpr int threads = 4;
    constexpr int rounds = 200;
    std::vector<int> matched(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &matched] {
            for (int i = 0; i < rounds; ++i) {
                AutoPtr<CaughtException> copy = CopyOf([] { throw DiskTrouble(U8("busy")); });
                const Rethrown r = RethrownBy([&] { ConsumeAndThrowACopy(std::move(copy)); });
                if (r.type == typeid(DiskTrouble) && r.text == "busy") ++matched[t];
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int count : matched)
        EXPECT_EQ(count, rounds);
}

TEST(CopyCurrentException, SystemExceptionKeepsItsUTF8TextWhenTheCodePageCannotHoldIt) {
    const Testing::ScopedLocale c("C");
    ASSERT_TRUE(c.Active());
    const std::string message = "caf\xC3\xA9";
    AutoPtr<CaughtException> copy =
        CopyOf([&] { throw ExceptionPL(EncodingCast<UStringRef<UTF8>>(message)); });
    EXPECT_EQ(Text(copy->uwhat()), message);
    EXPECT_STREQ(copy->what(), "CopiedStdException");
}

TEST(CopyCurrentException, StandardTextInvalidInTheCodePageGivesTheClassName) {
    const Testing::ScopedLocale c("C");
    ASSERT_TRUE(c.Active());
    AutoPtr<CaughtException> copy = CopyOf([] { throw std::runtime_error("caf\xE9"); });
    EXPECT_EQ(Text(copy->uwhat()), "std::runtime_error");
}

TEST(CopyCurrentException, OutsideAHandlerGivesTheSubstitute) {
    AutoPtr<CaughtException> copy = CopyCurrentException();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RethrownBy([&] { copy->ThrowACopy(); }).type,
              std::type_index(typeid(ExceptionCannotBeCopied)));
}

TEST(ConsumeAndThrowACopy, EmptyHolderThrowsTheSubstitute) {
    EXPECT_THROW(ConsumeAndThrowACopy(nullptr), ExceptionCannotBeCopied);
}

namespace {

int countingCopierCalls = 0;

AutoPtr<CaughtException> CountingCopier() {
    ++countingCopierCalls;
    throw;
}

AutoPtr<CaughtException> PoisonCopier() {
    try {
        throw;
    } catch (const Poison&) {
        throw std::bad_alloc();
    }
}

} // namespace

TEST(RegisterExceptionCopierFunction, SameCopierTwiceIsListedOnce) {
    RegisterExceptionCopierFunction(&CountingCopier);
    RegisterExceptionCopierFunction(&CountingCopier);
    const int before = countingCopierCalls;
    // No copier knows an int, so every listed one is asked once.
    AutoPtr<CaughtException> copy = CopyOf([] { throw 7; });
    EXPECT_EQ(countingCopierCalls - before, 1);
    EXPECT_STREQ(copy->what(), "ExceptionCannotBeCopied");
}

TEST(RegisterExceptionCopierFunction, ACopierThatFailsPassesItsFailureOn) {
    RegisterExceptionCopierFunction(&PoisonCopier);
    try {
        throw Poison();
    } catch (...) {
        EXPECT_THROW(CopyCurrentException(), std::bad_alloc);
    }
    // Exceptions the failing copier does not recognise still get through.
    EXPECT_STREQ(CopyOf([] { throw DiskTrouble(U8("ok")); })->what(), "ok");
}
