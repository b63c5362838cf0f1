// Process contracts: the process groupings the target system's service manager uses to tell an
// agent's own processes from the programs it starts. A program the agent starts is put into a
// fresh contract that the agent abandons, so that stopping the agent's service leaves it running.
//
// This machine has no contracts. Its service unit stops only the agent's main process
// (KillMode=process), which gives started programs the same independence, so these calls do
// nothing here and say so by their results.
#pragma once

namespace UnixPlatform {

// Activates a contract template for the calling thread's next fork: its descriptor, or -1 when
// none was made (always here).
int ActivateContractTemplate();
// Clears and closes a template that ActivateContractTemplate made; nothing for -1.
void FreeContractTemplate(int descriptor);
// Abandons the contract of the child forked last; failures are ignored.
void AbandonChildContract();

} // namespace UnixPlatform
