// SQLite::AutoHandle: the owner of one SQLite object (a connection, a prepared statement), shared
// by AutoDatabase and AutoStmt. Ownership moves, never copies: the source of a move is left
// empty, and the object the target held before is disposed. Disposal on destruction or
// assignment never throws (a destructor that throws ends the process): a failure there is
// dropped, and the owner's Dispose makes sure the object is still released.
#pragma once

#include <utility>

namespace SQLite {

// `Owner` provides `static void Dispose(Handle*)`, which may throw.
template <class Handle, class Owner>
class AutoHandle {
public:
    // Empty.
    AutoHandle() noexcept = default;
    // Takes `handle` over (null: empty).
    explicit AutoHandle(Handle* handle) noexcept : handle_(handle) {}

    AutoHandle(AutoHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    AutoHandle& operator=(AutoHandle&& other) noexcept {
        if (this != &other) DisposeQuietly(std::exchange(handle_, other.Release()));
        return *this;
    }
    AutoHandle(const AutoHandle&) = delete;
    AutoHandle& operator=(const AutoHandle&) = delete;
    ~AutoHandle() { DisposeQuietly(handle_); }

    Handle* Get() const noexcept { return handle_; }
    operator Handle*() const noexcept { return handle_; }
    bool IsEmpty() const noexcept { return handle_ == nullptr; }
    // Gives the object up without disposing it; the owner is empty afterwards.
    Handle* Release() noexcept { return std::exchange(handle_, nullptr); }

private:
    static void DisposeQuietly(Handle* handle) noexcept {
        if (!handle) return;
        try {
            Owner::Dispose(handle);
        } catch (...) {
            // Reported only by an explicit Dispose; the object is released all the same.
        }
    }

    Handle* handle_ = nullptr;
};

} // namespace SQLite
