// The archive manager: its schedule, its states, the submission to the upload buffer and the
// "archive now" command.
#include "agent/reports/archive/ArchiveManager.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/main/loop/SkipForChildUI.h"

Instant ArchiveManagerServices::Now() {
    return Instant::Now();
}
void ArchiveManagerServices::DebugMessage(std::string_view) {}
HashAlgorithms ArchiveManagerServices::SignatureAlgorithms() {
    return AllowableHashAlgorithms::The().GetSignatureAlgorithms();
}
bool ArchiveManagerServices::AccelerateForUI() {
    return false;
}
void ArchiveManagerServices::BuildArchive(const ArchiveFolders&, std::uint64_t,
                                          const HashAlgorithms&) {}

void InstallArchiveManagerServices(ArchiveManagerServices*) {}

ArchiveManager& ArchiveManager::The() {
    static ArchiveManager manager;
    return manager;
}
ArchiveManager::ArchiveManager() = default;
ArchiveManager::~ArchiveManager() = default;
void ArchiveManager::DoWork(std::uint64_t, UploadManager*, bool, bool&) {}
std::string ArchiveManager::ArchiveNow(std::uint64_t) {
    return {};
}
bool ArchiveManager::ArchiveTimeHasArrived(std::uint64_t) {
    return false;
}
bool ArchiveManager::ArchiveTimeHasArrivedImplementation(std::uint64_t, std::uint32_t,
                                                         std::uint32_t, std::uint32_t&) {
    return false;
}
void ArchiveManager::SubmitArchive(const HashAlgorithms&) {}
ArchiveState ArchiveManager::GetCurrentStateFromFileSystem() {
    return Idle;
}
bool ArchiveManager::UploadManagerHasLastArch(std::string_view) {
    return false;
}
void ArchiveManager::SetLastPost(const std::string& name) {
    lastPost = name;
}
std::string ArchiveManager::GetLastPost() const {
    return lastPost;
}
void ArchiveManager::ResetForTest() {}
