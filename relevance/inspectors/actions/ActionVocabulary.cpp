// The action lock's words and the action status text's keys and values.
#include "relevance/inspectors/actions/ActionVocabulary.h"

const UStringRef<UTF8> cActionLockNobodyString = U8("nobody");
const UStringRef<UTF8> cActionLockClientString = U8("client");
const UStringRef<UTF8> cActionLockConsoleString = U8("console");
const UStringRef<UTF8> cActionLockIndefiniteString = U8("indefinite");
const UStringRef<UTF8> cActionLockOnString = U8("on");
const UStringRef<UTF8> cActionLockOffString = U8("off");
const UStringRef<UTF8> cActionLockControllerValueName = U8("ActionLockController");
const UStringRef<UTF8> cActionLockEffectiveValueName = U8("ActionLockEffective");
const UStringRef<UTF8> cActionLockExpireValueName = U8("ActionLockExpire");
const UStringRef<UTF8> cActionLockSettingName = U8("__LockState");
const UStringRef<UTF8> cActionLockIndefiniteValue = U8("true");
const UStringRef<UTF8> cActionLockUnlockedValue = U8("false");

const ConstData cActionTagPending(":pending=");
const ConstData cActionTagId(":id=");
const ConstData cActionTagDateTrue(":pt=");
const ConstData cActionTagDateFalse(":ct=");
const ConstData cActionTagConstrained(":constrained=");
const ConstData cActionTagConstraint(":constraint=");
const ConstData cActionTagSystemConstraint(":sysconstraint=");
const ConstData cActionTagFirstActiveCount(":fac=");
const ConstData cActionTagActiveCount(":ac=");
const ConstData cActionTagActiveLineNumber(":al=");
const ConstData cActionTagActiveStartTime(":ast=");
const ConstData cActionTagLastActiveLineNumber(":lal=");
const ConstData cActionTagLastActiveTime(":lat=");
const ConstData cActionTagLastChangeTime(":lct=");
const ConstData cActionTagWaitingForDownloads(":wfd=");
const ConstData cActionTagActive(":act=");
const ConstData cActionTagStatus(":s=");
const ConstData cActionTagPendingRestart(":pr=");
const ConstData cActionTagPendingLogin(":pl=");
const ConstData cActionTagActionId(":aid=");
const ConstData cActionTagSubActionOrdinal(":sao=");
const ConstData cActionTagExitCode(":ec=");
const ConstData cActionTagEnd(":");
const ConstData cActionTagDownloadFailed(":df=");
const ConstData cActionTagActionDependencyCanceled(":adc=");
const ConstData cActionTagActionDependencyWaitingOnUser(":adwu=");

const ConstData cActionValueTrue("1");
const ConstData cActionValueFalse("0");
const ConstData cActionValueRunning("Running");
const ConstData cActionValueExecuted("Executed");
const ConstData cActionValueNotRelevant("Not Relevant");
const ConstData cActionValueWaiting("Waiting");
const ConstData cActionValueNotExecuted("Not Executed");
const ConstData cActionValueFailed("Failed");
