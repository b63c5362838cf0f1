// The action lock's texts: the client setting that holds the lock and the values that lock it
// without end and unlock it (any other value is the time the lock ends).
#pragma once

constexpr const char* cActionLockSettingName = "__LockState";
constexpr const char* cActionLockIndefiniteValue = "true";
constexpr const char* cActionLockUnlockedValue = "false";
