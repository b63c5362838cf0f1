// The archive manager's services as the agent gives them: the wall clock, the allowed signature
// algorithms, the control manager's hurry for a user interface and the archive build.
#include "agent/control/ControlManager.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/reports/archive/ArchiveBuild.h"
#include "agent/reports/archive/ArchiveContainerBuild.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "foundation/core/textview/StdTextViews.h"

#include <string>
#include <vector>

Instant ArchiveManagerServices::Now() {
    return Instant::Now();
}

HashAlgorithms ArchiveManagerServices::SignatureAlgorithms() {
    return AllowableHashAlgorithms::The().GetSignatureAlgorithms();
}

bool ArchiveManagerServices::AccelerateForUI() {
    return ControlManager::The().GetAccelerateForUI();
}

void ArchiveManagerServices::BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                                          const HashAlgorithms& algorithms) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < algorithms.size(); ++i)
        names.push_back(UTF8ToStd(algorithms[i]));
    ::BuildArchive(folders, computerId, names);
}
