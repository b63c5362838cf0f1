// The offer manager's singleton and the installation of a replacement.
#include "agent/actions/offers/VUPOfferManager.h"

namespace {

VUPOfferManager*& InstalledOfferManager() {
    static VUPOfferManager* manager = nullptr;
    return manager;
}

} // namespace

VUPOfferManager::~VUPOfferManager() = default;

VUPOfferManager& VUPOfferManager::The() {
    static VUPOfferManager own;
    VUPOfferManager* installed = InstalledOfferManager();
    return installed != nullptr ? *installed : own;
}

void VUPOfferManager::Install(VUPOfferManager* manager) {
    InstalledOfferManager() = manager;
}
