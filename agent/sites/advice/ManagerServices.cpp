// The installed action, offer and control services, and the defaults that stand in for them.
#include "agent/sites/advice/ManagerServices.h"

#include "agent/sites/content/AdviceList.h"

namespace {

ActionManagerServices*& InstalledActionManager() {
    static ActionManagerServices* manager = nullptr;
    return manager;
}

OfferManagerServices*& InstalledOfferManager() {
    static OfferManagerServices* manager = nullptr;
    return manager;
}

AdviceControlServices*& InstalledControl() {
    static AdviceControlServices* control = nullptr;
    return control;
}

} // namespace

std::uint32_t ActionManagerServices::FindSubActionAdviceListIndex(std::uint32_t, std::uint16_t) {
    return AdviceList::TheAdviceList().Count();
}

void ActionManagerServices::Install(ActionManagerServices* manager) {
    InstalledActionManager() = manager;
}

bool ActionManagerServices::IsInstalled() {
    return InstalledActionManager() != nullptr;
}

ActionManagerServices& ActionManagerServices::Current() {
    static ActionManagerServices none;
    return InstalledActionManager() ? *InstalledActionManager() : none;
}

void OfferManagerServices::Install(OfferManagerServices* manager) {
    InstalledOfferManager() = manager;
}

bool OfferManagerServices::IsInstalled() {
    return InstalledOfferManager() != nullptr;
}

OfferManagerServices& OfferManagerServices::Current() {
    static OfferManagerServices none;
    return InstalledOfferManager() ? *InstalledOfferManager() : none;
}

void AdviceControlServices::Install(AdviceControlServices* control) {
    InstalledControl() = control;
}

bool AdviceControlServices::IsInstalled() {
    return InstalledControl() != nullptr;
}

AdviceControlServices& AdviceControlServices::Current() {
    static AdviceControlServices none;
    return InstalledControl() ? *InstalledControl() : none;
}
