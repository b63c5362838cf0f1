// The archive manager's services as the agent gives them: the wall clock, the allowed signature
// algorithms, the control manager's hurry for a user interface and the archive build.
#include "agent/control/ControlManager.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/reports/archive/ArchiveContainerBuild.h"
#include "agent/reports/archive/ArchiveManager.h"

Instant ArchiveManagerServices::Now() {
    return Instant::Now();
}

HashAlgorithms ArchiveManagerServices::SignatureAlgorithms() {
    return AllowableHashAlgorithms::The().GetSignatureAlgorithms();
}

bool ArchiveManagerServices::AccelerateForUI() {
    return ControlManager::The().GetAccelerateForUI();
}

void ArchiveManagerServices::BuildArchive(const ArchiveFolders&, std::uint64_t,
                                          const HashAlgorithms&) {
    throw ArchiveManagerBuildArchiveError();
}
