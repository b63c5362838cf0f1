// Choosing the library build's path (ZEL_LIBPATH first, then the given folder, then the
// installation folder) and binding it for the process, with the two load errors naming the path.
#include "agent/crypto/CryptoLibraryBinding.h"

#include "agent/crypto/tests/CryptoTestSupport.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Checks the path choice apart from the loading. The path tests vary ZEL_LIBPATH and the folder
// argument and compare the resulting string, so the folders they name need not exist. The binding
// tests then load real files for the whole process, and read a load error's text through this
// UTF-8 copy. A failed binding must leave the earlier one usable, which a call through Crypto()
// shows.
std::string Message(const ExceptionPL& error) {
    const UStringRef<UTF8> text = error.uwhat();
    return std::string(text.begin(), text.end());
}

TEST(CryptoLibraryPathTest, FolderComesFromTheEnvironmentTheCallerOrTheInstallation) {
    struct Case {
        std::optional<std::string> environment; // ZEL_LIBPATH, unset when empty optional
        const char* directory;
        bool fips;
        const char* expected;
    };
    // An empty ZEL_LIBPATH still counts as set: it beats "/given" and yields the bare file name.
    // The slash rows fit dropping one trailing slash before joining: "/a/b//" gives
    // "/a/b//libZELcrypto.so", and "/" leaves nothing, so the bare name again.
    const Case cases[] = {
        {"", "/given", false, "libZELcrypto.so"},
        {"/a/b/", "/given", false, "/a/b/libZELcrypto.so"},
        {"/a/b", nullptr, true, "/a/b/libZELcryptoFIPS.so"},
        {std::nullopt, "/a/b/", false, "/a/b/libZELcrypto.so"},
        {std::nullopt, "/a/b", false, "/a/b/libZELcrypto.so"},
        {std::nullopt, "/a/b//", false, "/a/b//libZELcrypto.so"},
        {std::nullopt, "/", true, "libZELcryptoFIPS.so"},
        {std::nullopt, "", false, "libZELcrypto.so"},
        {std::nullopt, nullptr, false, "/opt/ZELClient/bin/libZELcrypto.so"},
        {std::nullopt, nullptr, true, "/opt/ZELClient/bin/libZELcryptoFIPS.so"},
    };
    for (const Case& c : cases) {
        Testing::ScopedEnvironment environment;
        if (c.environment)
            environment.Set("ZEL_LIBPATH", *c.environment);
        else
            environment.Unset("ZEL_LIBPATH");
        EXPECT_EQ(CryptoLibraryPath(c.fips, c.directory), c.expected)
            << "ZEL_LIBPATH=" << c.environment.value_or("(unset)")
            << " directory=" << (c.directory ? c.directory : "(null)");
    }
}

// The path chosen while the process environment is exactly `entries`.
std::string PathWithEnvironment(std::vector<std::string> entries) {
    // The table points into the strings of entries, which the by-value parameter keeps alive and
    // writable until the return.
    std::vector<char*> table;
    for (std::string& entry : entries)
        table.push_back(entry.data());
    // environ has no length; readers stop at the null pointer.
    table.push_back(nullptr);
    char** saved = environ;
    environ = table.data();
    const std::string path = CryptoLibraryPath(false, "/given");
    // Put back before the return, because table dies with this function.
    environ = saved;
    return path;
}

TEST(CryptoLibraryPathTest, OnlyTheExactVariableNameMatchesAndTheFirstEntryWins) {
    // ZEL_LIBPATHS comes first and shares the whole prefix, so a match that ignored the "=" would
    // give "/wrong".
    EXPECT_EQ(
        PathWithEnvironment({"ZEL_LIBPATHS=/wrong", "ZEL_LIBPATH=/first", "ZEL_LIBPATH=/second"}),
        "/first/libZELcrypto.so");
    EXPECT_EQ(PathWithEnvironment({"ZEL_LIBPATHS=/wrong", "zel_libpath=/lower"}),
              "/given/libZELcrypto.so");
}

TEST(CryptoLibraryBindingTest, BindsTheChosenBuildForTheProcess) {
    const CryptoTesting::LibraryFolder folder;
    // Two bindings in a row: the second call switches build, and each returns the build's name
    // without ".so".
    EXPECT_STREQ(InitializeCryptoFunctionPointers(false, nullptr), "libZELcrypto");
    EXPECT_STREQ(InitializeCryptoFunctionPointers(true, nullptr), "libZELcryptoFIPS");
    unsigned char byte = 0;
    EXPECT_EQ(Crypto().RAND_bytes(&byte, 1), 1);
}

TEST(CryptoLibraryBindingTest, MissingBuildIsALoadErrorNamingItsPath) {
    const Testing::TemporaryFolder empty;
    const Testing::ScopedEnvironment environment("ZEL_LIBPATH", empty.Path() + "/");
    try {
        InitializeCryptoFunctionPointers(false, nullptr);
        FAIL() << "bound a missing library";
    } catch (const Crypto_wrapper_load_library_Failed& error) {
        const std::string expected =
            "Dynamic library failed to load (" + empty.Path() + "/libZELcrypto.so): ";
        // Compares the start of the text, since the loader's own reason follows the colon.
        EXPECT_EQ(Message(error).rfind(expected, 0), 0u) << Message(error);
    }
    // The process keeps the library it had.
    unsigned char byte = 0;
    EXPECT_EQ(Crypto().RAND_bytes(&byte, 1), 1);
}

TEST(CryptoLibraryBindingTest, BuildWithoutTheFunctionsNamesTheFirstMissingOne) {
    // The C library loads without trouble but has no crypto functions, so the failure comes at the
    // first lookup, CRYPTO_add_lock.
    const CryptoTesting::LibraryFolder folder(true, CryptoTesting::SystemCLibraryFile());
    try {
        InitializeCryptoFunctionPointers(true, nullptr);
        FAIL() << "bound the C library";
    } catch (const Crypto_wrapper_load_function_Failed& error) {
        EXPECT_EQ(Message(error),
                  "Failed to load crypto function 'CRYPTO_add_lock' from library '" +
                      folder.Path() + "/libZELcryptoFIPS.so'");
    }
}

} // namespace
