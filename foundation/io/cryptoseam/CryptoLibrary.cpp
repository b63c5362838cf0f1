// Loading the crypto library with dlopen and binding its functions with dlsym.
#include "foundation/io/cryptoseam/CryptoLibrary.h"

#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "foundation/io/cryptoseam/CryptoNameMapping.h"

#include <dlfcn.h>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define ZEL_CRYPTO_LOAD_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_CRYPTO_LOAD_UNDER_SANITIZER 1
#endif

namespace {

// The library's references to its own symbols bind to itself, and to the C library it needs,
// before the rest of the process is searched. Bound through the whole process, each of its
// thousands of references would first be looked for in every library the program loaded before
// it, which made this load the largest part of a short program's start-up. Nothing of ours
// defines the library's names, so each reference binds where it did; the C library's standard
// streams, which a program holds copies of, are never assigned and hold the same. A sanitizer's
// runtime must stay first for the allocation calls and refuses such a load: there the library
// is bound through the whole process as before.
#ifdef ZEL_CRYPTO_LOAD_UNDER_SANITIZER
constexpr int ownSymbolsFirst = 0;
#else
constexpr int ownSymbolsFirst = RTLD_DEEPBIND;
#endif

constexpr const char* libraryNames[] = {
#define ZEL_CRYPTO_NAME_TEXT(name) #name,
    ZEL_CRYPTO_LIBRARY_NAMES(ZEL_CRYPTO_NAME_TEXT)
#undef ZEL_CRYPTO_NAME_TEXT
};

std::string LoaderError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

constexpr bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The position of `name` in the older interface's list, or the list's size when it is not there.
// Worked out while compiling, so that a typed function the list holds takes the address bound
// for it there instead of being looked up a second time.
consteval std::size_t OlderInterfaceIndex(const char* name) {
    std::size_t index = 0;
    for (const char* listed : libraryNames) {
        if (SameName(listed, name)) return index;
        ++index;
    }
    return index;
}

void* Require(CryptoFunctionLookup& lookup, const char* name, const std::string& path) {
    void* found = lookup(name);
    if (!found) throw Crypto_wrapper_load_function_Failed(name, path);
    return found;
}

} // namespace

std::span<const char* const> CryptoLibrary::Names() noexcept {
    return libraryNames;
}

CryptoLibrary::CryptoLibrary(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | ownSymbolsFirst);
    if (!handle_) throw Crypto_wrapper_load_library_Failed(path, LoaderError());
    try {
        CryptoFunctionLookup lookup(handle_);
        for (std::size_t i = 0; i < addresses_.size(); ++i)
            addresses_[i] = Require(lookup, libraryNames[i], path_);
#define ZEL_CRYPTO_BIND_FUNCTION(result, name, parameters)                                         \
    functions_.name =                                                                              \
        reinterpret_cast<result(*) parameters>(Bind(lookup, #name, OlderInterfaceIndex(#name)));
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

void* CryptoLibrary::Bind(CryptoFunctionLookup& lookup, const char* name,
                          std::size_t olderInterfaceIndex) const {
    // The older interface was bound first, each name by the same lookup.
    if (olderInterfaceIndex < addresses_.size()) return addresses_[olderInterfaceIndex];
    return Require(lookup, name, path_);
}
