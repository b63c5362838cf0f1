// The process's current crypto error queue: the one the crypto binding installed, or the default
// loader, made on first use.
#include "foundation/io/errorfamily/CryptoErrorQueue.h"

#include "foundation/io/errorfamily/UnixCryptoErrorQueue.h"

#include <atomic>

namespace {

std::atomic<CryptoErrorQueue*> installedQueue{nullptr};

} // namespace

CryptoErrorQueue& TheCryptoErrorQueue() {
    if (CryptoErrorQueue* installed = installedQueue.load()) return *installed;
    static UnixPlatform::LoadedCryptoErrorQueue loaded;
    return loaded;
}

void SetCryptoErrorQueue(CryptoErrorQueue* queue) {
    installedQueue.store(queue);
}
