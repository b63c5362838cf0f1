// Owned<T, Disposer>: the sole owner of a handle that Disposer::Dispose releases, and AutoFILEOpen,
// which opens a file as an owned standard I/O stream.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdio>
#include <utility>

template <class T, class Disposer>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Disposer::Dispose(value_);
            value_ = std::exchange(other.value_, T{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Disposer::Dispose(value_); }

    T Get() const noexcept { return value_; }
    // Gives the handle up without releasing it.
    T Release() noexcept { return std::exchange(value_, T{}); }
    explicit operator bool() const noexcept { return value_ != T{}; }

private:
    T value_{};
};

struct DisposeByFClose {
    static void Dispose(FILE* stream) noexcept {
        if (stream) std::fclose(stream);
    }
};

using OwnedFILE = Owned<FILE*, DisposeByFClose>;

// Opens the file at `location` with fopen's `mode` "r", "w" or "a" (large files supported), as
// the file layer opens (OpenPath in UnixFileWritingPath.h): only a regular file, never waited on,
// links followed when trusted, and a file written anew that shares its content with another name
// replaced by a new one. The owned stream (close-on-exec) is null when the file cannot be opened,
// its path cannot be given to the system, or the mode is another; no exception.
OwnedFILE AutoFILEOpen(const FileLocation& location, const char* mode);
