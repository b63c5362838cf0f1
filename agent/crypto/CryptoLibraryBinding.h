// Choosing and binding the process's crypto library file. The agent ships two builds of the
// library, an ordinary one and a FIPS-capable one, installed beside its programs (or in the
// folder that ZEL_LIBPATH names); the set-up (CryptoSetUp.h) binds one of them for the process.
#pragma once

#include "foundation/io/cryptoseam/CryptoLibrary.h"

#include <memory>
#include <string>

// File stems and extension of the two builds, and the folder used when no folder is given.
inline constexpr const char* sCryptoLibFipsName = "libZELcryptoFIPS";
inline constexpr const char* sCryptoLibNonFipsName = "libZELcrypto";
inline constexpr const char* libExtension = ".so";
inline constexpr const char* default_libpath = "/opt/ZELClient/bin/";

// The path of the build to load: the stem of the FIPS build when `fips`, else of the ordinary
// one, with the extension, in a folder chosen thus: the value of the first environment entry
// named ZEL_LIBPATH (even when empty), else `directory`, else (null) default_libpath. One
// trailing '/' of the folder is dropped; an empty folder gives the bare file name, which the
// loader looks for along its own search path.
std::string CryptoLibraryPath(bool fips, const char* directory);

// Binds the library file CryptoLibraryPath(fips, directory) as the process's crypto library
// (BindProcessCryptoLibrary) and returns the stem of the build that was bound. Throws
// Crypto_wrapper_load_library_Failed or Crypto_wrapper_load_function_Failed naming that path;
// the previous binding stays in place then.
const char* InitializeCryptoFunctionPointers(bool fips, const char* directory);

// The two halves of InitializeCryptoFunctionPointers, for a set-up that loads the build early and
// binds it later: the library file CryptoLibraryPath(fips, directory), loaded (throwing the same
// errors), and the binding of such a file, which returns the stem of the build.
std::unique_ptr<CryptoLibrary> LoadCryptoLibrary(bool fips, const char* directory);
const char* BindLoadedCryptoLibrary(bool fips, std::unique_ptr<CryptoLibrary> library);
