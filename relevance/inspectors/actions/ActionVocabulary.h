// The action lock's words and the action status text's keys and values. The lock words name the
// settings in which the agent keeps its action lock and the values they take; the status text
// describes one action as key and value pairs (":id=12:s=Running:...:"), each key starting with
// ":" and ending with "=", closed by ":". Every reader and writer of either uses these.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"

// Lock controllers, the lock without end, the masthead's initial lock values.
extern const UStringRef<UTF8> cActionLockNobodyString;
extern const UStringRef<UTF8> cActionLockClientString;
extern const UStringRef<UTF8> cActionLockConsoleString;
extern const UStringRef<UTF8> cActionLockIndefiniteString;
extern const UStringRef<UTF8> cActionLockOnString;
extern const UStringRef<UTF8> cActionLockOffString;
// The global option values of the controller and of the older lock form's dates.
extern const UStringRef<UTF8> cActionLockControllerValueName;
extern const UStringRef<UTF8> cActionLockEffectiveValueName;
extern const UStringRef<UTF8> cActionLockExpireValueName;
// The client setting that holds the lock state, and its two word values; any other value is
// the time at which the lock ends. Readers compare the words without case.
extern const UStringRef<UTF8> cActionLockSettingName;
extern const UStringRef<UTF8> cActionLockIndefiniteValue;
extern const UStringRef<UTF8> cActionLockUnlockedValue;

// The status text's keys.
extern const ConstData cActionTagPending;
extern const ConstData cActionTagId;
extern const ConstData cActionTagDateTrue;
extern const ConstData cActionTagDateFalse;
extern const ConstData cActionTagConstrained;
extern const ConstData cActionTagConstraint;
extern const ConstData cActionTagSystemConstraint;
extern const ConstData cActionTagFirstActiveCount;
extern const ConstData cActionTagActiveCount;
extern const ConstData cActionTagActiveLineNumber;
extern const ConstData cActionTagActiveStartTime;
extern const ConstData cActionTagLastActiveLineNumber;
extern const ConstData cActionTagLastActiveTime;
extern const ConstData cActionTagLastChangeTime;
extern const ConstData cActionTagWaitingForDownloads;
extern const ConstData cActionTagActive;
extern const ConstData cActionTagStatus;
extern const ConstData cActionTagPendingRestart;
extern const ConstData cActionTagPendingLogin;
extern const ConstData cActionTagActionId;
extern const ConstData cActionTagSubActionOrdinal;
extern const ConstData cActionTagExitCode;
extern const ConstData cActionTagEnd;
extern const ConstData cActionTagDownloadFailed;
extern const ConstData cActionTagActionDependencyCanceled;
extern const ConstData cActionTagActionDependencyWaitingOnUser;
// Its flag values and status words.
extern const ConstData cActionValueTrue;
extern const ConstData cActionValueFalse;
extern const ConstData cActionValueRunning;
extern const ConstData cActionValueExecuted;
extern const ConstData cActionValueNotRelevant;
extern const ConstData cActionValueWaiting;
extern const ConstData cActionValueNotExecuted;
extern const ConstData cActionValueFailed;
