// Loading the crypto library with dlopen and binding its functions with dlsym.
#include "foundation/cryptoseam/CryptoLibrary.h"

#include "foundation/cryptoseam/CryptoLoadErrors.h"

#include <dlfcn.h>

#include <cstring>

namespace {

// Functions that newer versions of the library export under another name with the same
// signature; the older name is the one the table uses.
struct RenamedFunction {
    const char* name;
    const char* newName;
};
constexpr RenamedFunction renamedFunctions[] = {
    {"EVP_MD_type", "EVP_MD_get_type"},
};

// dlsym under the table's name, then under the newer name if the function was renamed.
void* Lookup(void* handle, const char* name) {
    if (void* found = dlsym(handle, name)) return found;
    for (const RenamedFunction& renamed : renamedFunctions)
        if (std::strcmp(renamed.name, name) == 0) return dlsym(handle, renamed.newName);
    return nullptr;
}

std::string LoaderError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

} // namespace

CryptoLibrary::CryptoLibrary(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw Crypto_wrapper_load_library_Failed(path, LoaderError());
    try {
#define ZEL_CRYPTO_BIND_FUNCTION(result, name, parameters)                                         \
    functions_.name = reinterpret_cast<result(*) parameters>(Require(#name));
        ZEL_CRYPTO_FUNCTIONS(ZEL_CRYPTO_BIND_FUNCTION)
#undef ZEL_CRYPTO_BIND_FUNCTION
        BindFIPSMode();
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

CryptoLibrary::~CryptoLibrary() {
    dlclose(handle_);
}

void* CryptoLibrary::Require(const char* name) const {
    void* found = Lookup(handle_, name);
    if (!found) throw Crypto_wrapper_load_function_Failed(name, path_);
    return found;
}

void CryptoLibrary::BindFIPSMode() {
    functions_.FIPS_mode = reinterpret_cast<int (*)()>(Lookup(handle_, "FIPS_mode"));
    if (functions_.FIPS_mode) return;
    functions_.EVP_default_properties_is_fips_enabled =
        reinterpret_cast<int (*)(OSSL_LIB_CTX*)>(Require("EVP_default_properties_is_fips_enabled"));
}
