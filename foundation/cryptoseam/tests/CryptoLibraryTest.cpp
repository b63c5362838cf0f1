// Loading and binding the crypto library: the system's library binds every function (renamed
// ones included); a missing file and a library without the functions are reported as errors that
// name the path and the first missing function.
#include "foundation/cryptoseam/CryptoLibrary.h"

#include "foundation/cryptoseam/CryptoLoadErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Message(const ExceptionPL& error) {
    const UStringRef<UTF8> text = error.uwhat();
    return std::string(text.begin(), text.end());
}

TEST(CryptoLibraryTest, BindsEveryFunctionOfTheSystemLibrary) {
    const CryptoLibrary library(CryptoLibrary::defaultPath);
    const CryptoFunctions& functions = library.Functions();
    std::vector<std::string> unbound;
#define ZEL_CHECK_BOUND(result, name, parameters)                                                  \
    if (!functions.name) unbound.push_back(#name);
    ZEL_CRYPTO_FUNCTIONS(ZEL_CHECK_BOUND)
#undef ZEL_CHECK_BOUND
    EXPECT_TRUE(unbound.empty()) << unbound.front();
    EXPECT_TRUE(functions.FIPS_mode || functions.EVP_default_properties_is_fips_enabled);
    EXPECT_EQ(library.Path(), CryptoLibrary::defaultPath);
}

TEST(CryptoLibraryTest, RenamedFunctionsAnswerUnderTheirOldName) {
    const CryptoLibrary library(CryptoLibrary::defaultPath);
    const CryptoFunctions& crypto = library.Functions();
    // EVP_MD_type is EVP_MD_get_type in newer libraries; both give the digest's NID.
    EXPECT_EQ(crypto.EVP_MD_type(crypto.EVP_sha256()), 672);
    EXPECT_EQ(crypto.EVP_MD_type(crypto.EVP_md5()), 4);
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

TEST(CryptoLibraryTest, LibraryWithoutTheFunctionsNamesTheFirstMissingOne) {
    // The C library loads fine but has none of the crypto functions; the first of the table is
    // RAND_bytes.
    try {
        CryptoLibrary library("libc.so.6");
        FAIL() << "bound the C library as the crypto library";
    } catch (const Crypto_wrapper_load_function_Failed& error) {
        EXPECT_EQ(Message(error),
                  "Failed to load crypto function 'RAND_bytes' from library 'libc.so.6'");
    }
}

} // namespace
