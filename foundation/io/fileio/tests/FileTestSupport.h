// Helpers shared by the file layer's tests: locations from standard strings, file contents with
// a recognisable pattern, symbolic links, a whole-file read through the system library and a
// writing path on a device.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>

namespace FileTest {

inline FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

inline std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

// `size` bytes whose values run through every byte value, so that a chunk delivered at the
// wrong offset shows.
inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// A writing path on a device (/dev/null, /dev/full), for the tests of writers on a file that
// takes everything, or nothing: the writing path's own opens refuse a device, so the test opens
// it itself. IsOpen() is false when the device cannot be opened.
class DeviceWritingPath : public FileWritingPath {
public:
    explicit DeviceWritingPath(const std::string& device) {
        RecordLocation(At(device));
        const int descriptor = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor != -1) Adopt(descriptor);
    }
};

// Runs `action` and returns the dynamic type of the exception it throws (typeid(void) when it
// throws nothing).
template <class Action>
const std::type_info& ThrownType(Action action) {
    try {
        action();
    } catch (const std::exception& e) {
        return typeid(e);
    }
    return typeid(void);
}

// Runs the tests named by `filter` in a copy of this test program started in a private mount
// namespace, which `mount` (run there first) sets up, with `variable` set to `value` so that those
// tests know they are inside. Skips when the namespace cannot be made; fails when a test inside
// failed (its messages come above).
inline void RunTestsInPrivateMounts(const std::function<bool()>& mount, const char* variable,
                                    const std::string& value, const char* filter) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mount())
            ::_exit(77);
        ::setenv(variable, value.c_str(), 1);
        ::execl("/proc/self/exe", "inside", (std::string("--gtest_filter=") + filter).c_str(),
                static_cast<char*>(nullptr));
        ::_exit(78);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount in a private namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the tests inside the namespace failed (above)";
}

} // namespace FileTest
