// FileErrorMessage::GetErrorMessage: the file error in hand named by its own class; other
// exceptions pass through.
#include "foundation/io/fileerrors/FileErrorMessage.h"

#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileerrors/tests/FileErrorTestSupport.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

// A kind of file error that a layer above this one defines.
class FileKindOfAnotherLayer : public FileIOError {
public:
    using FileIOError::FileIOError;
};

namespace {

std::string NameOfErrorThrownBy(const std::function<void()>& thrower) {
    try {
        thrower();
    } catch (...) {
        return Text(FileErrorMessage::GetErrorMessage());
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

struct NameCase {
    std::string name;
    std::function<void()> thrower;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class ErrorName : public testing::TestWithParam<NameCase> {};

TEST_P(ErrorName, IsTheClassOfTheErrorInHand) {
    EXPECT_EQ(NameOfErrorThrownBy(GetParam().thrower), GetParam().name);
}

template <class E>
NameCase Case(const char* name) {
    return NameCase{name, [] { throw E(FileLocation(U8("/x")), 1); }};
}

INSTANTIATE_TEST_SUITE_P(
    FileErrorMessage, ErrorName,
    testing::Values(NameCase{"BadFileNameError", [] { throw BadFileNameError(); }},
                    NameCase{"FormatError", [] { throw FormatError(); }},
                    Case<DirectoryFoundError>("DirectoryFoundError"),
                    Case<DirectoryNotFoundError>("DirectoryNotFoundError"),
                    Case<DiskFullError>("DiskFullError"), Case<EndOfFileError>("EndOfFileError"),
                    Case<FileBusyError>("FileBusyError"), Case<FileCopyError>("FileCopyError"),
                    Case<FileFoundError>("FileFoundError"), Case<FileLockError>("FileLockError"),
                    Case<FileMoveError>("FileMoveError"),
                    Case<FileNotFoundError>("FileNotFoundError"),
                    Case<FilePermissionError>("FilePermissionError"),
                    Case<FileSeekError>("FileSeekError"), Case<FileIOError>("FileIOError"),
                    NameCase{"FileNotFoundError", [] { throw FileNotFoundError(); }},
                    Case<FileKindOfAnotherLayer>("FileKindOfAnotherLayer")),
    [](const testing::TestParamInfo<NameCase>& info) {
        return info.param.name + std::to_string(info.index);
    });

TEST(FileErrorMessage, OtherExceptionsPropagateUnchanged) {
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        try {
            FileErrorMessage::GetErrorMessage();
            ADD_FAILURE() << "the exception was swallowed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk on fire");
        }
    }
    try {
        throw ExceptionPL(U8("not a file error"));
    } catch (...) {
        EXPECT_THROW(FileErrorMessage::GetErrorMessage(), ExceptionPL);
    }
    try {
        throw 7;
    } catch (...) {
        EXPECT_THROW(FileErrorMessage::GetErrorMessage(), int);
    }
}

TEST(FileErrorMessage, OutsideAHandlerIsEmpty) {
    EXPECT_TRUE(FileErrorMessage::GetErrorMessage().IsEmpty());
}

} // namespace
