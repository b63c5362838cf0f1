// Loading and binding the crypto library: the system's library binds every name of the older
// interface and every typed function (renamed and replaced ones included); a missing file and a
// library without the functions are reported as errors that name the path and the first name in
// lookup order that cannot be bound.
#include "foundation/io/cryptoseam/CryptoLibrary.h"

#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "foundation/io/cryptoseam/CryptoNameMapping.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Message(const ExceptionPL& error) {
    const UStringRef<UTF8> text = error.uwhat();
    return std::string(text.begin(), text.end());
}

TEST(CryptoLibraryTest, BindsEveryNameAndEveryTypedFunctionOfTheSystemLibrary) {
    const CryptoLibrary library(CryptoLibrary::defaultPath);
    EXPECT_EQ(library.Path(), CryptoLibrary::defaultPath);

    // The full older interface: 781 distinct names, each bound.
    const auto names = CryptoLibrary::Names();
    EXPECT_EQ(names.size(), 781u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    std::vector<std::string> unbound;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!library.Address(i)) unbound.push_back(names[i]);
    EXPECT_TRUE(unbound.empty()) << unbound.front();

    const CryptoFunctions& functions = library.Functions();
#define ZEL_CHECK_BOUND(result, name, parameters)                                                  \
    if (!functions.name) unbound.push_back(#name);
    ZEL_CRYPTO_FUNCTIONS(ZEL_CHECK_BOUND)
#undef ZEL_CHECK_BOUND
    EXPECT_TRUE(unbound.empty()) << unbound.front();
}

// Each typed function is bound to what a lookup of its name in the library gives, and one that
// the older interface also lists to the address of that entry.
TEST(CryptoLibraryTest, TypedFunctionsTakeTheAddressOfTheirNameInTheLibrary) {
    const CryptoLibrary library(CryptoLibrary::defaultPath);
    void* handle = dlopen(CryptoLibrary::defaultPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const auto names = CryptoLibrary::Names();
    const auto listed = [&names](const char* name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (std::strcmp(names[i], name) == 0) return i;
        return std::nullopt;
    };
    std::size_t checked = 0;
    std::size_t alsoListed = 0;
    const auto check = [&](const char* name, void* bound) {
        SCOPED_TRACE(name);
        ++checked;
        EXPECT_EQ(bound, LookupCryptoFunction(handle, name));
        if (const auto index = listed(name)) {
            ++alsoListed;
            EXPECT_EQ(bound, library.Address(*index));
        }
    };
    const CryptoFunctions& functions = library.Functions();
#define ZEL_CHECK_BINDING(result, name, parameters)                                                \
    check(#name, reinterpret_cast<void*>(functions.name));
    ZEL_CRYPTO_FUNCTIONS(ZEL_CHECK_BINDING)
#undef ZEL_CHECK_BINDING
    // Both kinds are there: typed functions of the older interface and newer ones.
    EXPECT_GT(alsoListed, 0u);
    EXPECT_LT(alsoListed, checked);
    dlclose(handle);
}

TEST(CryptoLibraryTest, RenamedAndReplacedFunctionsAnswerUnderTheirOldNames) {
    const CryptoLibrary library(CryptoLibrary::defaultPath);
    const CryptoFunctions& crypto = library.Functions();
    // EVP_MD_type is EVP_MD_get_type in newer libraries; both give the digest's NID.
    EXPECT_EQ(crypto.EVP_MD_type(crypto.EVP_sha256()), 672);
    EXPECT_EQ(crypto.EVP_MD_type(crypto.EVP_md5()), 4);
    // SSLeay_version is OpenSSL_version.
    EXPECT_EQ(std::string(crypto.SSLeay_version(0)).rfind("OpenSSL ", 0), 0u);
    // No FIPS provider is configured on this machine.
    EXPECT_EQ(crypto.FIPSMode(), 0);
}

TEST(CryptoLibraryTest, MissingFileIsALoadError) {
    try {
        CryptoLibrary library("/nonexistent-folder/libcrypto.so.3");
        FAIL() << "loaded a missing library";
    } catch (const Crypto_wrapper_load_library_Failed& error) {
        const std::string text = Message(error);
        EXPECT_EQ(
            text.rfind("Dynamic library failed to load (/nonexistent-folder/libcrypto.so.3): ", 0),
            0u)
            << text;
        // The loader's own explanation follows.
        EXPECT_NE(text.find("No such file"), std::string::npos) << text;
    }
}

TEST(CryptoLibraryTest, LibraryWithoutTheFunctionsNamesTheFirstNameInLookupOrder) {
    // The C library loads fine but has none of the crypto functions. The first name of the list
    // has a stand-in in newer libraries, but the stand-in's support is missing too.
    try {
        CryptoLibrary library("libc.so.6");
        FAIL() << "bound the C library as the crypto library";
    } catch (const Crypto_wrapper_load_function_Failed& error) {
        EXPECT_EQ(Message(error),
                  "Failed to load crypto function 'CRYPTO_add_lock' from library 'libc.so.6'");
        EXPECT_EQ(error.FunctionName(), "CRYPTO_add_lock");
    }
}

} // namespace
