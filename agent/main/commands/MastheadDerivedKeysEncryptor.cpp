// The installed masthead-derived key encryption.
#include "agent/main/commands/MastheadDerivedKeysEncryptor.h"

namespace {

MastheadDerivedKeysEncryptor* gInstalledEncryptor = nullptr;

} // namespace

MastheadDerivedKeysEncryptor* MastheadDerivedKeysEncryptor::Installed() {
    return gInstalledEncryptor;
}

void MastheadDerivedKeysEncryptor::Install(MastheadDerivedKeysEncryptor* encryptor) {
    gInstalledEncryptor = encryptor;
}
