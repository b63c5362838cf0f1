// The file exceptions raised for failed calls on lock files, and the messages written first.
#include "agent/eval/locks/FileErrors.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

const FileLocation lockFile(U8("/var/data/.ZELClientRunning.write"));

TEST(FileErrors, OpenErrorsMapToTheFileExceptionOfTheirKind) {
    struct Case {
        int error;
        const std::type_info& type;
    };
    for (const Case& c :
         {Case{EPERM, typeid(FilePermissionError)}, Case{EACCES, typeid(FilePermissionError)},
          Case{ENOENT, typeid(FileNotFoundError)}, Case{EAGAIN, typeid(FileLockError)},
          Case{ENOMEM, typeid(FileResourceError)}, Case{ENFILE, typeid(FileResourceError)},
          Case{EMFILE, typeid(FileResourceError)}, Case{ENOTDIR, typeid(DirectoryNotFoundError)},
          Case{ENAMETOOLONG, typeid(DirectoryNotFoundError)}, Case{EIO, typeid(FileIOError)},
          Case{EBADF, typeid(FileIOError)}, Case{ELOOP, typeid(FileIOError)}}) {
        testing::internal::CaptureStderr();
        try {
            FileErrors::ThrowOpenError(lockFile, c.error);
        } catch (const FileIOError& e) {
            EXPECT_EQ(typeid(e), c.type) << c.error;
            EXPECT_EQ(e.GetCode(), c.error);
        }
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, std::string("OpenError: ") + std::strerror(c.error) + "\n");
    }
}

TEST(FileErrors, LockErrorsAreAlwaysPlainFileIOErrorsNamingTheFile) {
    for (const int error : {EAGAIN, EACCES, EDEADLK, ENOLCK, EBADF}) {
        testing::internal::CaptureStderr();
        try {
            FileErrors::ThrowLockError(lockFile, error);
        } catch (const FileIOError& e) {
            EXPECT_EQ(typeid(e), typeid(FileIOError)) << error;
            EXPECT_EQ(e.GetCode(), error);
            EXPECT_NE(std::string(e.what()).find("/var/data/.ZELClientRunning.write"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("LockError: ") + std::strerror(error) + "\n");
    }
}

} // namespace
