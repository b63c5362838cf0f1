// The library path choice and the process binding of the chosen build.
#include "agent/crypto/CryptoLibraryBinding.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

constexpr const char environmentPrefix[] = "ZEL_LIBPATH=";
constexpr std::size_t environmentPrefixLength = sizeof environmentPrefix - 1;

// The value of the first ZEL_LIBPATH entry of the environment, or null. The entries are walked
// in order so that the first of several wins, as the C library's lookup does not promise.
const char* LibraryPathFromEnvironment() {
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, environmentPrefix, environmentPrefixLength) == 0)
            return *entry + environmentPrefixLength;
    return nullptr;
}

} // namespace

std::string CryptoLibraryPath(bool fips, const char* directory) {
    const char* folder = LibraryPathFromEnvironment();
    if (!folder) folder = directory ? directory : default_libpath;
    std::string path(folder);
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (!path.empty()) path += '/';
    path += fips ? sCryptoLibFipsName : sCryptoLibNonFipsName;
    path += libExtension;
    return path;
}

const char* InitializeCryptoFunctionPointers(bool fips, const char* directory) {
    return BindLoadedCryptoLibrary(fips, LoadCryptoLibrary(fips, directory));
}

std::unique_ptr<CryptoLibrary> LoadCryptoLibrary(bool fips, const char* directory) {
    return std::make_unique<CryptoLibrary>(CryptoLibraryPath(fips, directory));
}

const char* BindLoadedCryptoLibrary(bool fips, std::unique_ptr<CryptoLibrary> library) {
    BindProcessCryptoLibrary(std::move(library));
    return fips ? sCryptoLibFipsName : sCryptoLibNonFipsName;
}
