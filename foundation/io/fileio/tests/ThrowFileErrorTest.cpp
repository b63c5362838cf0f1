// The error mapping: the class chosen per error number and kind of object, nothing for 0, the
// location and code carried, and the copies of the file layer's own classes keeping their class.
#include "foundation/io/fileio/ThrowFileError.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using namespace FileTest;

// One row of the table: the class that `code` must give under `mapping`. The class is held as a
// type_index because a type_info can't be copied into a vector.
struct MappingCase {
    FileErrorMapping mapping;
    int code;
    std::type_index expected;
};

// Labels a mapping in failure messages. The switch has no default, so a compiler that warns about
// unhandled enumerators points here when one is added; the return behind it serves values outside
// the enumeration.
const char* Name(FileErrorMapping mapping) {
    switch (mapping) {
    case FileErrorMapping::Path:
        return "Path";
    case FileErrorMapping::WritingPath:
        return "WritingPath";
    case FileErrorMapping::Writer:
        return "Writer";
    case FileErrorMapping::Reader:
        return "Reader";
    }
    return "?";
}

TEST(ThrowFileError, ChoosesTheClassByErrorNumberAndKindOfObject) {
    using M = FileErrorMapping;
    // Rows for one number under several mappings pin where the kind of object matters. EEXIST is a
    // plain FileIOError for Path but a FileExistsError for WritingPath and Writer; ENOENT is a
    // FileNotFoundError for Path and Writer but a FileIOError for Reader. A number whose class
    // changes under one mapping needs only that row changed.
    const std::vector<MappingCase> cases = {
        {M::Path, EPERM, typeid(FilePermissionError)},
        {M::Path, EACCES, typeid(FilePermissionError)},
        {M::Reader, EACCES, typeid(FilePermissionError)},
        {M::Path, ENOENT, typeid(FileNotFoundError)},
        {M::Writer, ENOENT, typeid(FileNotFoundError)},
        {M::Reader, ENOENT, typeid(FileIOError)},
        {M::Path, ENOTDIR, typeid(DirectoryNotFoundError)},
        {M::WritingPath, ENAMETOOLONG, typeid(DirectoryNotFoundError)},
        {M::Reader, ENOTDIR, typeid(FileIOError)},
        {M::Path, EAGAIN, typeid(FileLockError)},
        {M::Reader, EAGAIN, typeid(FileIOError)},
        {M::Path, EMFILE, typeid(FileResourceError)},
        {M::Writer, ENOMEM, typeid(FileResourceError)},
        {M::Path, EEXIST, typeid(FileIOError)},
        {M::WritingPath, EEXIST, typeid(FileExistsError)},
        {M::Writer, EEXIST, typeid(FileExistsError)},
        {M::Path, ENOSPC, typeid(FileIOError)},
        {M::WritingPath, ENOSPC, typeid(FileDiskFullError)},
        {M::Reader, ENOSPC, typeid(FileIOError)},
        {M::Path, EINVAL, typeid(FileIOError)},
        {M::WritingPath, EINVAL, typeid(FileIOError)},
        {M::Writer, EINVAL, typeid(FileSeekError)},
        {M::Reader, EINVAL, typeid(FileSeekError)},
        {M::Path, endOfFileCode, typeid(FileIOError)},
        {M::Reader, endOfFileCode, typeid(EndOfFileError)},
        {M::Path, EIO, typeid(FileIOError)},
        {M::Reader, EBADF, typeid(FileIOError)},
    };
    const FileLocation location = At("/tmp/x");
    for (const MappingCase& c : cases) {
        // Type identity is compared, so a class derived from the expected one fails the row too,
        // which a catch by base class would let pass.
        const std::type_index thrown(
            ThrownType([&] { ThrowFileError(c.mapping, location, c.code); }));
        EXPECT_EQ(thrown, c.expected)
            << Name(c.mapping) << " errno " << c.code << ": " << thrown.name();
    }
}

TEST(ThrowFileError, CodeZeroThrowsNothing) {
    for (const auto mapping : {FileErrorMapping::Path, FileErrorMapping::WritingPath,
                               FileErrorMapping::Writer, FileErrorMapping::Reader})
        EXPECT_NO_THROW(ThrowFileError(mapping, At("/tmp/x"), 0)) << Name(mapping);
    // The overload without a mapping has to keep the same rule for 0.
    EXPECT_NO_THROW(ThrowFileError(At("/tmp/x"), 0));
}

TEST(ThrowFileError, TheErrorNamesTheLocationAndTheCode) {
    try {
        // Called without a mapping, ENOENT must still come out as FileNotFoundError: another class
        // would pass the handler below and fail the test as an uncaught exception.
        ThrowFileError(At("/var/tmp/missing"), ENOENT);
        FAIL() << "nothing thrown";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.GetCode(), ENOENT);
        EXPECT_EQ(Text(error.GetFirstPath()), "/var/tmp/missing");
    }
}

TEST(FileLayerErrors, CopiesKeepTheirClass) {
    const std::vector<std::function<void()>> throwers = {
        [] { throw FileItemError(At("/a"), 0); },
        [] { throw FileDiskFullError(At("/a"), ENOSPC); },
        [] { throw EmptyFileLocationError(); },
        [] { throw FileReadingLoopEndOfFileError(); },
    };
    for (const auto& thrower : throwers) {
        AutoPtr<CaughtException> copy;
        // Points to a type_info, which lives until the program ends, so it stays valid after the
        // exception itself is gone.
        const std::type_info* original = nullptr;
        try {
            thrower();
        } catch (const std::exception& e) {
            // Through a reference to a polymorphic class, typeid gives the class that was thrown,
            // not std::exception.
            original = &typeid(e);
            // Takes no argument and works on the exception being handled, so it has to be called
            // inside this handler.
            copy = CopyCurrentException();
        }
        // A thrower that threw nothing would leave `copy` unset as well, so the test stops here
        // before using it.
        ASSERT_NE(original, nullptr);
        // Rethrown once the handler is over, so the copy has to stand without the original. One
        // cut down to a base class would show up as that base.
        const std::type_index copied(ThrownType([&] { copy->ThrowACopy(); }));
        EXPECT_EQ(copied, std::type_index(*original)) << original->name();
    }
}

} // namespace
