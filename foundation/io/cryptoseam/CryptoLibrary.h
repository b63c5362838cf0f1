// CryptoLibrary: the crypto library loaded from disk with the dynamic loader and bound by name.
// The program never links the library; whoever needs it asks Crypto() (CryptoBinding.h), which
// loads the system's library once and keeps it for the life of the process.
//
// Binding looks up every name of the library's older interface (CryptoLibraryNames.h), in list
// order, and then every function of the typed table (CryptoFunctions.h) that the list lacks; a
// typed function the list holds takes the address bound for it there. A name the library no
// longer exports is bound to its newer equivalent or to a stand-in (CryptoNameMapping.h).
//
// The bound functions stay private to this table: they are not exported again under the
// library's public names. The TLS library here is a shared library already linked to the
// system's crypto library, and functions of ours under the public names would capture its calls
// before our library is bound; so it binds to the system library directly, and only this
// program's own code goes through the table.
#pragma once

#include "foundation/io/cryptoseam/CryptoFunctions.h"
#include "foundation/io/cryptoseam/CryptoLibraryNames.h"

#include <array>
#include <span>
#include <string>

class CryptoFunctionLookup;

class CryptoLibrary {
public:
    // The library file the process binds unless told otherwise: found through the loader's
    // search path.
    static constexpr const char* defaultPath = "libcrypto.so.3";

    // Loads the library file at `path` (a bare file name is searched for by the loader) and
    // binds every name. Throws Crypto_wrapper_load_library_Failed when the file cannot be loaded
    // and Crypto_wrapper_load_function_Failed, naming the first name in lookup order that can be
    // bound in no way; nothing stays loaded after a failure.
    explicit CryptoLibrary(const std::string& path);
    // Unloads the library. Every object made through it must be gone by then.
    ~CryptoLibrary();
    CryptoLibrary(const CryptoLibrary&) = delete;
    CryptoLibrary& operator=(const CryptoLibrary&) = delete;

    // The bound table; every pointer is set.
    const CryptoFunctions& Functions() const noexcept { return functions_; }
    const std::string& Path() const noexcept { return path_; }

    // The names of the older interface, in lookup order, and the address each is bound to.
    static std::span<const char* const> Names() noexcept;
    void* Address(std::size_t index) const noexcept { return addresses_[index]; }

private:
    // The address of the typed function `name`: the one bound for the older interface's name at
    // `olderInterfaceIndex` when the list holds it there, else looked up.
    void* Bind(CryptoFunctionLookup& lookup, const char* name,
               std::size_t olderInterfaceIndex) const;

    std::string path_;
    void* handle_ = nullptr;
    std::array<void*, cryptoLibraryNameCount> addresses_{};
    CryptoFunctions functions_;
};
