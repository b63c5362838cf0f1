// The agent's main driver: one service run on the main thread, made of the start-up sequence, the
// service loop and the orderly stop, and the stop routines through which every early stop ends.
//
// Every stop ends alike: the reason is recorded in the control manager (the first one recorded
// wins), the client-shutdown entry goes to the agent log where the routine writes one, the
// reason's text is handed back in `message`, the single-instance lock is released and the log is
// closed. The driver returns the recorded stop reason.
#pragma once

#include <string>
#include <string_view>

class ControlManager;
class PowerHistory;

// One service run. `context` is opaque and null on this platform. An exception that escapes the
// run records reason 27 ("Unexpected error at top level"), whose text `message` receives.
int ClientMain(void* context, std::string& message, PowerHistory& powerHistory);
// Returns ClientMainHelper2's result; exists so that the outermost catch sits in ClientMain.
int ClientMainHelper1(void* context, std::string& message, PowerHistory& powerHistory);
// Start-up, service loop and stop; returns ControlManager::GetStopReason().
int ClientMainHelper2(void* context, std::string& message, PowerHistory& powerHistory);

// True once Initialize has succeeded in this process; stays true after the run.
bool IsClientInitialized();

// Reads the boolean option 5 (_ZELClient_Resource_EnableMiniDump) again: at start-up and at every
// end of an evaluation cycle, when the real-time controls are refreshed.
void RefreshEnableMiniDump();

// The stop routines, one per early stop. Each records its reason, uninitialises where it must,
// writes the client-shutdown entry where it must, hands the text back in `message`, releases the
// single-instance lock, closes the log and returns the recorded reason (an earlier one when one
// was recorded already).
int StopNoActionSite(ControlManager& control, std::string& message);
int StopInitialRegFailure(ControlManager& control, std::string& message);
int StopInitialResetFailure(ControlManager& control, std::string& message);
int StopStorageCreationError(ControlManager& control, std::string& message);
int StopDuplicateInstance(ControlManager& control, std::string& message);
int StopFipsFailure(ControlManager& control, std::string& message);
// The text ends with " '" + the action-site masthead file's path + "'".
int StopMissingMasthead(ControlManager& control, std::string& message);
int StopExtractedMasthead(ControlManager& control, std::string& message);
// The text is the reason's text + ": " + `detail`.
int StopCryptoLibraryError(ControlManager& control, std::string& message, std::string_view detail);
int StopUEMOtaFailure(ControlManager& control, std::string& message);
int StopUnableToUpdateExpiredClientCertificate(ControlManager& control, std::string& message);
