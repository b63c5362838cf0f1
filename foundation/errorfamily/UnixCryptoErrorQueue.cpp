// Loading the crypto library's error-queue functions by name, and the process's current queue.
#include "foundation/errorfamily/UnixCryptoErrorQueue.h"

#include <dlfcn.h>

#include <array>

namespace UnixPlatform {

namespace {

std::string LastDlError(const char* what) {
    const char* reason = dlerror();
    return std::string(what) + ": " + (reason ? reason : "unknown failure");
}

} // namespace

SharedLibrary::SharedLibrary(const char* name) {
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) failure_ = LastDlError(name);
}

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* symbol) {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (!address) failure_ = LastDlError(symbol);
    return address;
}

LoadedCryptoErrorQueue::LoadedCryptoErrorQueue(const char* libraryName) : library_(libraryName) {
    peekError_ = reinterpret_cast<PeekOrGet>(library_.Symbol("ERR_peek_error"));
    getError_ = reinterpret_cast<PeekOrGet>(library_.Symbol("ERR_get_error"));
    errorStringN_ = reinterpret_cast<ErrorStringN>(library_.Symbol("ERR_error_string_n"));
}

bool LoadedCryptoErrorQueue::IsAvailable() {
    return peekError_ && getError_ && errorStringN_;
}

// The library's codes fit 32 bits (library number, reason and the system-error flag in bit 31).
std::uint32_t LoadedCryptoErrorQueue::PeekError() {
    return IsAvailable() ? static_cast<std::uint32_t>(peekError_()) : 0;
}

std::uint32_t LoadedCryptoErrorQueue::GetError() {
    return IsAvailable() ? static_cast<std::uint32_t>(getError_()) : 0;
}

std::string LoadedCryptoErrorQueue::ErrorString(std::uint32_t code) {
    if (!IsAvailable()) return "crypto library unavailable (" + library_.Failure() + ")";
    // The library documents 256 bytes as enough for any of its texts.
    std::array<char, 256> text{};
    errorStringN_(code, text.data(), text.size());
    return std::string(text.data());
}

} // namespace UnixPlatform
