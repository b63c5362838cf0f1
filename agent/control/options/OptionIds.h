// The ids of the option cache's rows that the options manager and the logs read and write, each
// named after its setting. The ids are the rows' fixed positions in the cache's four tables, so
// each name says which table it indexes by its type.
#pragma once

#include "agent/control/options/OptionValues.h"

namespace OptionIds {

// Numeric rows.
inline constexpr NumericOptionId cEMsgDetail = 6;       // _ZELClient_EMsg_Detail
inline constexpr NumericOptionId cEMsgMaxSize = 7;      // _ZELClient_EMsg_MaxSize
inline constexpr NumericOptionId cResourceWorkIdle = 9; // _ZELClient_Resource_WorkIdle
inline constexpr NumericOptionId cResourceFlushWorkingSetSeconds =
    21;                                               // _ZELClient_Resource_FlushWorkingSetSeconds
inline constexpr NumericOptionId cCommProxyPort = 25; // _ZELClient_Comm_ProxyPort
inline constexpr NumericOptionId cRelaySelectMaximumTTLToPing =
    31; // _ZELClient_RelaySelect_MaximumTTLToPing
inline constexpr NumericOptionId cRelaySelectManualMaximumTTLToPing =
    32; // _ZELClient_RelaySelect_ManualMaximumTTLToPing
inline constexpr NumericOptionId cRegisterAttemptMaxDelaySeconds =
    35; // _ZELClient_Register_AttemptMaxDelaySeconds
inline constexpr NumericOptionId cCommProxyAutoDetectTryDirect =
    67;                                                  // _ZELClient_Comm_ProxyAutoDetectTryDirect
inline constexpr NumericOptionId cQueryIdleTimeout = 82; // _ZELClient_Query_IdleTimeout
inline constexpr NumericOptionId cPersistentConnectionRetryLimit =
    90; // _ZELClient_PersistentConnection_RetryLimit
inline constexpr NumericOptionId cVornhivePriority = 92; // _ZELClient_Vornhive_Priority
inline constexpr NumericOptionId cVornhiveResponseTimeoutSeconds =
    93; // _ZELClient_Vornhive_ResponseTimeoutSeconds
inline constexpr NumericOptionId cVornhiveWaitingRemoteTimeoutSeconds =
    94; // _ZELClient_Vornhive_WaitingRemoteTimeoutSeconds
inline constexpr NumericOptionId cVornhiveSendDownloadTimeoutSeconds =
    95; // _ZELClient_Vornhive_SendDownloadTimeoutSeconds
inline constexpr NumericOptionId cVornhiveMaxLogSize = 100; // _ZELClient_Vornhive_MaxLogSize
inline constexpr NumericOptionId cVornhiveMulticastIntervalMilliseconds =
    102; // _ZELClient_Vornhive_MulticastIntervalMilliseconds
inline constexpr NumericOptionId cHTTPServerMaxConnections =
    105; // _ZELClient_HTTPServer_MaxConnections
inline constexpr NumericOptionId cHTTPServerMaxRequestLineLength =
    106; // _ZELClient_HTTPServer_MaxRequestLineLength
inline constexpr NumericOptionId cHTTPServerReadTimeOut = 107; // _ZELClient_HTTPServer_ReadTimeOut
inline constexpr NumericOptionId cHTTPServerWriteTimeOut =
    108; // _ZELClient_HTTPServer_WriteTimeOut
inline constexpr NumericOptionId cHTTPServerThrottleKBPS =
    109; // _ZELClient_HTTPServer_ThrottleKBPS

// Boolean rows.
inline constexpr BooleanOptionId cRegisterStopOnFlushError =
    4;                                                    // _ZELClient_Register_StopOnFlushError
inline constexpr BooleanOptionId cResourceUseCpuTime = 6; // _ZELClient_Resource_UseCpuTime
inline constexpr BooleanOptionId cResourceEnableSideLineOptimization =
    23; // _ZELClient_Resource_EnableSideLineOptimization
inline constexpr BooleanOptionId cCommProxyAutoDetect = 35; // _ZELClient_Comm_ProxyAutoDetect
inline constexpr BooleanOptionId cRelaySelectQuarantineWhitelist =
    40; // _ZELClient_RelaySelect_Quarantine_Whitelist
inline constexpr BooleanOptionId cVornhiveEnabled = 54;   // _ZELClient_Vornhive_Enabled
inline constexpr BooleanOptionId cVornhiveIsPassive = 55; // _ZELClient_Vornhive_IsPassive
inline constexpr BooleanOptionId cVornhiveUseNoSpaceDownload =
    57; // _ZELClient_Vornhive_UseNoSpaceDownload
inline constexpr BooleanOptionId cHTTPServerUseKeepAlive = 62; // _ZELClient_HTTPServer_UseKeepAlive
inline constexpr BooleanOptionId cRelayPersistentConnectionOpenParent =
    72; // _ZELRelay_PersistentConnection_OpenParent
inline constexpr BooleanOptionId cPellmarchPersistentConnectionOpenParent =
    73; // _ZELPellmarch_PersistentConnection_OpenParent

// String rows.
inline constexpr StringOptionId cCommProxyUser = 1;          // _ZELClient_Comm_ProxyUser
inline constexpr StringOptionId cCommProxyPass = 2;          // _ZELClient_Comm_ProxyPass
inline constexpr StringOptionId cCommProxyServer = 3;        // _ZELClient_Comm_ProxyServer
inline constexpr StringOptionId cDownloadThrottleGroup = 10; // _ZELClient_Download_ThrottleGroup
inline constexpr StringOptionId cActionManagerLocale = 11;   // _ZELClient_ActionManager_Locale
inline constexpr StringOptionId cReportEncryption = 23;      // _ZELClient_Report_Encryption
inline constexpr StringOptionId cLastShutdownReason = 35;    // _ZELClient_LastShutdown_Reason
inline constexpr StringOptionId cEngineFailureTime = 36;     // _ZELClient_EngineFailure_Time
inline constexpr StringOptionId cEngineFailureContent = 37;  // _ZELClient_EngineFailure_Content
inline constexpr StringOptionId cCommIPCommunicationsMode =
    39;                                                   // _ZELClient_Comm_IPCommunicationsMode
inline constexpr StringOptionId cHTTPServerHostName = 55; // _ZELClient_HTTPServer_HostName
inline constexpr StringOptionId cHTTPServerBindAddressList =
    56; // _ZELClient_HTTPServer_BindAddressList

// FileLocation rows.
inline constexpr FileLocationOptionId cEMsgFile = 1;             // _ZELClient_EMsg_File
inline constexpr FileLocationOptionId cVornhiveDebugOutPath = 7; // _ZELClient_Vornhive_DebugOutPath

} // namespace OptionIds
