// ovk's start-up steps: keeping the standard descriptors taken, the masthead's location and the
// crypto set-up.
#include "tools/query/ovk/OVKStartUp.h"

#include "agent/crypto/CryptoSetUp.h"
#include "agent/secrets/StoredValueProtection.h"
#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "tools/query/ovk/OVKCryptoSetUpContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

const char cDefaultMastheadPath[] = "/etc/opt/ZELClient/actionsite.azqm";

// A set-up put off to the first question that needs the library stops ovk there as a failed
// set-up at start-up would: its reasons are on standard error already, the status is 255.
[[noreturn]] void StopAfterCryptoSetUpFailure() {
    std::fflush(nullptr);
    std::_Exit(255);
}

} // namespace

void KeepStandardDescriptorsTaken() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is the one just found closed.
        const int taken = ::open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        if (taken != descriptor && taken >= 0) ::close(taken);
    }
}

FileLocation FindMastheadLocation() {
    if (const char* configured = std::getenv("ZELClientActionMastheadPath")) {
        std::fprintf(stderr, "ZELClientActionMastheadPath set, using %s\n", configured);
        return UnixPlatform::FileLocation(configured);
    }
    struct stat status {};
    if (::lstat(cDefaultMastheadPath, &status) == 0)
        std::fprintf(stderr, "Default masthead location, using %s\n", cDefaultMastheadPath);
    else
        std::fputs("ZELClientActionMastheadPath not set and no masthead found\n", stderr);
    return UnixPlatform::FileLocation(cDefaultMastheadPath);
}

void FipsLogFunction(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

bool SetUpOVKCrypto(const FileLocation& masthead) {
    // Kept to the end of the process: the crypto set-up holds on to it.
    static auto* context = new OVKCryptoSetUpContext;
    SetCryptoSetUpContext(*context);
    textobfuscator::InstallStoredValueProtection();
    try {
        // Most runs ask nothing of the library: only its loading, whose failures stop ovk now,
        // is done at start-up.
        return RefreshFipsModeFromConfigurationWhenNeeded(masthead, FipsLogFunction, 1,
                                                          StopAfterCryptoSetUpFailure);
    } catch (const Crypto_wrapper_load_library_Failed& failure) {
        std::fprintf(stderr, "Missing library: %s\n", failure.what());
    } catch (const Crypto_wrapper_load_function_Failed& failure) {
        std::fprintf(stderr, "Missing function '%s' from libZELcrypto.\n",
                     failure.FunctionName().c_str());
    } catch (const std::exception& failure) {
        const std::string text =
            std::string("Failed to refresh fips mode configuration: ") + failure.what();
        std::fprintf(stderr, "%s\n", text.c_str());
    } catch (...) {
        std::fputs("Failed to refresh fips mode configuration: unknown error\n", stderr);
    }
    return false;
}
