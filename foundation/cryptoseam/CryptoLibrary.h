// CryptoLibrary: the crypto library loaded from disk with the dynamic loader and bound by name.
// The program never links the library; whoever needs it asks Crypto() (CryptoBinding.h), which
// loads the system's library once and keeps it for the life of the process.
//
// Binding looks every function of CryptoFunctions up by the library's own name. Functions that
// newer library versions renamed (EVP_MD_type became EVP_MD_get_type) are found under either
// name; FIPS mode is asked through FIPS_mode or, failing that, through
// EVP_default_properties_is_fips_enabled.
#pragma once

#include "foundation/cryptoseam/CryptoFunctions.h"

#include <string>

class CryptoLibrary {
public:
    // The library file the process binds: found through the loader's search path.
    static constexpr const char* defaultPath = "libcrypto.so.3";

    // Loads the library file at `path` (a bare file name is searched for by the loader) and
    // binds every function. Throws Crypto_wrapper_load_library_Failed when the file cannot be
    // loaded and Crypto_wrapper_load_function_Failed, naming the first function in table order,
    // when a function is missing; nothing stays loaded after a failure.
    explicit CryptoLibrary(const std::string& path);
    // Unloads the library. Every object made through it must be gone by then.
    ~CryptoLibrary();
    CryptoLibrary(const CryptoLibrary&) = delete;
    CryptoLibrary& operator=(const CryptoLibrary&) = delete;

    // The bound table; every pointer is set.
    const CryptoFunctions& Functions() const noexcept { return functions_; }
    const std::string& Path() const noexcept { return path_; }

private:
    void* Require(const char* name) const;
    void BindFIPSMode();

    std::string path_;
    void* handle_ = nullptr;
    CryptoFunctions functions_;
};
