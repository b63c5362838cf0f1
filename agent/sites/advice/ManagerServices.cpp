// The installed action, offer and control services.
#include "agent/sites/advice/ManagerServices.h"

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

void ActionManagerServices::Install(ActionManagerServices* manager) {
    InstalledActionManager() = manager;
}

bool ActionManagerServices::IsInstalled() {
    return InstalledActionManager() != nullptr;
}

ActionManagerServices& ActionManagerServices::Current() {
    if (!InstalledActionManager()) throw MissingActionManagerServices();
    return *InstalledActionManager();
}

void OfferManagerServices::Install(OfferManagerServices* manager) {
    InstalledOfferManager() = manager;
}

bool OfferManagerServices::IsInstalled() {
    return InstalledOfferManager() != nullptr;
}

OfferManagerServices& OfferManagerServices::Current() {
    if (!InstalledOfferManager()) throw MissingOfferManagerServices();
    return *InstalledOfferManager();
}

void AdviceControlServices::Install(AdviceControlServices* control) {
    InstalledControl() = control;
}

bool AdviceControlServices::IsInstalled() {
    return InstalledControl() != nullptr;
}

AdviceControlServices& AdviceControlServices::Current() {
    if (!InstalledControl()) throw MissingAdviceControlServices();
    return *InstalledControl();
}
