// The relevance errors: the texts they carry are cut to their buffers, what() names the class,
// and every class survives the exception copier with its class and its data.
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/errors/UserDefinedInspectionError.h"

#include "foundation/text/errors/ExceptionCopier.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string Text(ConstData bytes) {
    return MakeString(bytes);
}

// Stand-ins for two registry types: the errors only keep references to them.
alignas(8) const unsigned char typeStorage[2][16] = {};
// FirstType and SecondType return different rows of typeStorage, so a test can tell the two types
// apart by address alone. Nothing may call a GuardType member through them.
const GuardType& FirstType() {
    return *reinterpret_cast<const GuardType*>(typeStorage[0]);
}
const GuardType& SecondType() {
    return *reinterpret_cast<const GuardType*>(typeStorage[1]);
}

// Runs `thrower` and keeps a copy of what it throws. The copy has to be made inside the handler,
// because only there is the exception the current one. When `thrower` returns normally, a test
// failure is recorded and the result is null.
AutoPtr<CaughtException> CopyOf(const std::function<void()>& thrower) {
    try {
        thrower();
    } catch (...) {
        return CopyCurrentException();
    }
    ADD_FAILURE() << "nothing was thrown";
    return nullptr;
}

// What `read` finds in the kept exception, rethrown as an E on another thread.
template <class E, class Read>
std::string ReadOnAnotherThread(const AutoPtr<CaughtException>& kept, Read read) {
    // Stays empty when no E is caught, so a comparison with the expected text then fails. An
    // exception of another class would leave the thread's function and end the program through
    // std::terminate.
    std::string found;
    std::thread other([&] {
        try {
            kept->ThrowACopy();
        } catch (const E& e) {
            found = read(e);
        }
    });
    // The lambda writes `found` and uses `kept` and `read` by reference, so the thread must have
    // ended before they are read or go out of scope.
    other.join();
    return found;
}

TEST(RelevanceErrors, OperationNotDefinedKeepsTheFirst256BytesOfItsName) {
    // 300 bytes are 44 more than the limit, so the constructor has to cut the name.
    const std::string phrase(300, 'p');
    const OperationNotDefined error{ConstData(phrase)};
    EXPECT_EQ(Text(error.OperationName()), phrase.substr(0, 256));

    // Nine bytes are below the limit and come back whole, without padding.
    const OperationNotDefined shortName{ConstData("less than")};
    EXPECT_EQ(Text(shortName.OperationName()), "less than");
}

TEST(RelevanceErrors, UserDefinedInspectionErrorKeepsTheFirst1024BytesWithAZeroByte) {
    // The 'z' at index 1023 is the last byte that fits: keeping one byte fewer would lose it, and
    // keeping one more would add an 'm'. The text is plain ASCII, so the cut falls exactly at
    // 1,024 and no partial character is dropped.
    std::string message(2000, 'm');
    message[1023] = 'z';
    const UserDefinedInspectionError error{ConstData(message)};
    EXPECT_EQ(Text(error.Message()), message.substr(0, 1024));
    // Building a string from the pointer stops at the first zero byte, so this also checks that
    // the zero stands directly behind the 1,024 kept bytes.
    EXPECT_EQ(std::string(error.MessageCString()), message.substr(0, 1024));

    const UserDefinedInspectionError empty{ConstData("")};
    EXPECT_EQ(std::string(empty.MessageCString()), "");
}

// Pairs the text expected from what() with a function that throws the class by its own type.
struct ErrorCase {
    const char* className;
    std::function<void()> thrower;
};

// A class is covered by the what() and copier test below only when it has an entry here.
std::vector<ErrorCase> EveryError() {
    return {
        {"OperationNotDefined", [] { throw OperationNotDefined(ConstData("name")); }},
        {"BooleanExpressionRequired", [] { throw BooleanExpressionRequired(); }},
        {"SingularExpressionRequired", [] { throw SingularExpressionRequired(); }},
        {"IncompatibleTypes", [] { throw IncompatibleTypes(FirstType(), SecondType()); }},
        {"ItUsedWithoutWhose", [] { throw ItUsedWithoutWhose(); }},
        {"UserDefinedInspectionError",
         [] { throw UserDefinedInspectionError(ConstData("my error")); }},
        {"ConversionHasWrongType",
         [] { throw ConversionHasWrongType(FirstType(), ConstData("string")); }},
        {"EvaluationPathsDontMatch", [] { throw EvaluationPathsDontMatch(); }},
        {"GlobalDependencyRegistrationBlockTooSmall",
         [] { throw GlobalDependencyRegistrationBlockTooSmall(); }},
        {"NoEngineContext", [] { throw NoEngineContext(); }},
        {"ArgumentDoesNotExist", [] { throw ArgumentDoesNotExist(); }},
        {"ArgumentNotUnique", [] { throw ArgumentNotUnique(); }},
    };
}

TEST(RelevanceErrors, WhatOfEveryClassIsItsClassNameAlsoAfterACopy) {
    // Each class is checked twice: as thrown, and again after a trip through the exception copier.
    for (const ErrorCase& error : EveryError()) {
        SCOPED_TRACE(error.className);
        try {
            error.thrower();
            ADD_FAILURE() << "nothing was thrown";
        } catch (const DebuggableException& e) {
            EXPECT_STREQ(e.what(), error.className);
            EXPECT_EQ(std::string(e.uwhat().begin(), e.uwhat().end()), error.className);
        }
        const AutoPtr<CaughtException> copy = CopyOf(error.thrower);
        // Stops the test here on a null copy, which the next lines would dereference.
        ASSERT_TRUE(copy);
        // A class without its own copier would come back as a copied standard exception.
        EXPECT_STREQ(copy->what(), error.className);
        try {
            copy->ThrowACopy();
        } catch (const DebuggableException& e) {
            EXPECT_STREQ(e.what(), error.className);
        }
    }
}

TEST(RelevanceErrors, AKeptOperationNotDefinedIsRethrownOnAnotherThreadWithItsName) {
    AutoPtr<CaughtException> kept;
    {
        // The name's storage is gone before the copy is rethrown.
        auto name = std::make_unique<std::string>("starts with");
        // The exception is built from the live string and copied before CopyOf returns.
        // Overwriting the string with 'x' afterwards makes a copy that still pointed at the old
        // bytes give a wrong text.
        kept = CopyOf([&] { throw OperationNotDefined(ConstData(*name)); });
        name->assign(name->size(), 'x');
    }
    EXPECT_EQ(ReadOnAnotherThread<OperationNotDefined>(
                  kept, [](const OperationNotDefined& e) { return Text(e.OperationName()); }),
              "starts with");
}

TEST(RelevanceErrors, TypeCarryingErrorsKeepTheirTypesThroughACopy) {
    const AutoPtr<CaughtException> incompatible =
        CopyOf([] { throw IncompatibleTypes(FirstType(), SecondType()); });
    try {
        incompatible->ThrowACopy();
    } catch (const IncompatibleTypes& e) {
        // The types are compared by address: a copy must refer to the very same type objects, not
        // to equal ones.
        EXPECT_EQ(&e.First(), &FirstType());
        EXPECT_EQ(&e.Second(), &SecondType());
    }
    const AutoPtr<CaughtException> conversion =
        CopyOf([] { throw ConversionHasWrongType(SecondType(), ConstData("integer")); });
    try {
        conversion->ThrowACopy();
    } catch (const ConversionHasWrongType& e) {
        EXPECT_EQ(&e.Target(), &SecondType());
        EXPECT_EQ(Text(e.CastName()), "integer");
    }
}

TEST(RelevanceErrors, ConversionHasWrongTypeKeepsItsOwnCopyOfTheCastName) {
    auto name = std::make_unique<std::string>("string");
    const ConversionHasWrongType error(FirstType(), ConstData(*name));
    // `error` never passes through the copier while `kept` does, so direct construction, the copy
    // constructor and the copier are each tested against the loss of the caller's string.
    const AutoPtr<CaughtException> kept =
        CopyOf([&] { throw ConversionHasWrongType(FirstType(), ConstData(*name)); });
    // The caller's bytes change and go before the errors are read.
    name->assign(name->size(), 'x');
    name.reset();
    EXPECT_EQ(Text(error.CastName()), "string");
    const ConversionHasWrongType copy(error);
    EXPECT_EQ(Text(copy.CastName()), "string");
    EXPECT_EQ(ReadOnAnotherThread<ConversionHasWrongType>(
                  kept, [](const ConversionHasWrongType& e) { return Text(e.CastName()); }),
              "string");
}

} // namespace
