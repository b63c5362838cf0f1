// The exception root reports the class name of data-less exceptions.
#include "foundation/core/exceptions/DebuggableException.h"

#include <gtest/gtest.h>

namespace UnixPlatform {
class WideToMultiByteConvertError : public DebuggableException {};
} // namespace UnixPlatform

template <class T>
class CaughtExceptionOfType : public DebuggableException {};
class ExceptionPL : public DebuggableException {};

namespace {

std::string View(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

} // namespace

TEST(DebuggableException, DataLessClassReportsItsName) {
    struct Case {
        const DebuggableException& exception;
        const char* name;
    };
    DataOverflow overflow;
    ConstDataCapacityExceeded exceeded;
    UnixPlatform::WideToMultiByteConvertError wide;
    CaughtExceptionOfType<ExceptionPL> caught;
    for (const Case& c :
         {Case{overflow, "DataOverflow"}, Case{exceeded, "ConstDataCapacityExceeded"},
          Case{wide, "UnixPlatform::WideToMultiByteConvertError"},
          Case{caught, "CaughtExceptionOfType<ExceptionPL>"}}) {
        EXPECT_STREQ(c.exception.what(), c.name);
        EXPECT_EQ(View(c.exception.uwhat()), c.name);
    }
}

TEST(DebuggableException, CaughtThroughTheRootAndStdException) {
    try {
        throw DataOverflow();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "DataOverflow");
        EXPECT_NE(dynamic_cast<const DebuggableException*>(&e), nullptr);
    }
}
