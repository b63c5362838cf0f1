// The driver's services and the process-wide state they keep.
#include "agent/main/driver/DriverServices.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/main/ProcessTable.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"

#include <cstdio>
#include <utility>

namespace {

// The process table may run its passes (set once by the start-up).
bool bPTStarted = false;
HashAlgorithms m_downloadHashAlgorithmsFromMasthead;
HashAlgorithms m_signatureHashAlgorithmsFromMasthead;
// The client command an action asked the driver to carry out; id 0 when none waits.
ControlCommand actionCommand;

} // namespace

void UpdateClientProcessTable(bool start) {
    if (start) bPTStarted = true;
    if (bPTStarted) ProcessTable::TheProcessTable().BeginLoop();
}

void UpdateClientProcessTableFlag() {
    if (bPTStarted) ProcessTable::TheProcessTable().RequestRefresh();
}

void StoreClientRevocations() {
    StoreRevocations(OptionsManager::The().GetRevocationLocation(), X509RevocationStore::The());
}

void UpdateAllowedHashAlgorithmsFromMasthead(const HashAlgorithms& download,
                                             const HashAlgorithms& signature) {
    m_downloadHashAlgorithmsFromMasthead = download;
    m_signatureHashAlgorithmsFromMasthead = signature;
    UpdateAllowedHashAlgorithms();
}

void UpdateAllowedHashAlgorithms() {
    AllowableHashAlgorithms::The().SetAlgorithms(m_downloadHashAlgorithmsFromMasthead,
                                                 m_signatureHashAlgorithmsFromMasthead);
}

void RefreshApplicationUsageConfiguration() {
    ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
        StoragePath::GetGlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS));
}

void SetActionCommand(ClientCommandID id, std::uint32_t argument1, std::uint32_t argument2) {
    actionCommand = ControlCommand();
    actionCommand.type = id;
    actionCommand.argument1 = argument1;
    actionCommand.argument2 = argument2;
}

ControlCommand TakeActionCommand() {
    return std::exchange(actionCommand, ControlCommand());
}

bool GetInspectorSystemData(InspectorSystemData* data) {
    if (data == nullptr) return false;
    data->ActionLockController = OptionsManager::The().GetActionLockController();
    return true;
}

void CommandLineLogCallback(const char* text) {
    std::printf("%s\n", text);
}
