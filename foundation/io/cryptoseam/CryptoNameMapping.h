// How the binding finds a function the loaded library does not export under its old name. Newer
// library versions renamed some functions (EVP_MD_type is EVP_MD_get_type), replaced others by
// new interfaces (FIPS_mode_set by the FIPS provider and the default property query), and
// dropped the ones that became unnecessary (the locking callbacks: the library now locks by
// itself). Each such name is bound to its newer equivalent or to a stand-in of this binding with
// the old signature.
#pragma once

#include <span>

struct CryptoNameMapping {
    // The old name, as CryptoLibraryNames.h and CryptoFunctions.h use it.
    const char* name;
    // The name the library exports instead; null for a stand-in.
    const char* newName;
    // The stand-in with the old signature; null for a renamed function.
    void* standIn;
    // What the stand-in does, for the reader of a report or a test failure.
    const char* meaning;
};

// Every mapping, in the order of the old names' lookup.
std::span<const CryptoNameMapping> CryptoNameMappings();

// The address of the function `name` in the loaded library `handle`: the library's own export
// when it has one, else its mapping. Null when the name is bound in no way: it has no mapping,
// its new name is missing, or a library function its stand-in needs is missing.
void* LookupCryptoFunction(void* handle, const char* name);

// LookupCryptoFunction for many names of one loaded library: the stand-ins' support functions
// are looked up (and kept) at the first stand-in only, and that answer serves every later one.
// Each name's address is the one LookupCryptoFunction gives.
class CryptoFunctionLookup {
public:
    explicit CryptoFunctionLookup(void* handle) : handle_(handle) {}

    void* operator()(const char* name);

private:
    bool SupportBound();

    enum class Support { unknown, bound, missing };

    void* handle_;
    Support support_ = Support::unknown;
};
