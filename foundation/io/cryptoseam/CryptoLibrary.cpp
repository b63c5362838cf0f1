// Loading the crypto library with dlopen and binding its functions with dlsym.
#include "foundation/io/cryptoseam/CryptoLibrary.h"

#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "foundation/io/cryptoseam/CryptoNameMapping.h"

#include <dlfcn.h>

namespace {

constexpr const char* libraryNames[] = {
#define ZEL_CRYPTO_NAME_TEXT(name) #name,
    ZEL_CRYPTO_LIBRARY_NAMES(ZEL_CRYPTO_NAME_TEXT)
#undef ZEL_CRYPTO_NAME_TEXT
};

std::string LoaderError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

} // namespace

std::span<const char* const> CryptoLibrary::Names() noexcept {
    return libraryNames;
}

CryptoLibrary::CryptoLibrary(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw Crypto_wrapper_load_library_Failed(path, LoaderError());
    try {
        for (std::size_t i = 0; i < addresses_.size(); ++i)
            addresses_[i] = Require(libraryNames[i]);
#define ZEL_CRYPTO_BIND_FUNCTION(result, name, parameters)                                         \
    functions_.name = reinterpret_cast<result(*) parameters>(Require(#name));
        ZEL_CRYPTO_FUNCTIONS(ZEL_CRYPTO_BIND_FUNCTION)
#undef ZEL_CRYPTO_BIND_FUNCTION
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

CryptoLibrary::~CryptoLibrary() {
    dlclose(handle_);
}

void* CryptoLibrary::Require(const char* name) const {
    void* found = LookupCryptoFunction(handle_, name);
    if (!found) throw Crypto_wrapper_load_function_Failed(name, path_);
    return found;
}
