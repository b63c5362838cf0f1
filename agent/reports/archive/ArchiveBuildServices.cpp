// The archive build's services plugged in.
#include "agent/reports/archive/ArchiveBuild.h"

namespace {

ArchiveBuildServices* gPluggedArchiveBuildServices = nullptr;

} // namespace

ArchiveBuildServices& ArchiveBuilding() {
    if (gPluggedArchiveBuildServices == nullptr) throw MissingArchiveBuildServices();
    return *gPluggedArchiveBuildServices;
}

void SetArchiveBuildServices(ArchiveBuildServices* services) {
    gPluggedArchiveBuildServices = services;
}

bool ArchiveBuildServicesInstalled() {
    return gPluggedArchiveBuildServices != nullptr;
}
