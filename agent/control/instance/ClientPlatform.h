// The agent's platform start-up: where it keeps its data on this system, the lock that lets one
// agent process run at a time, the check that it may write where it must, and the platform hooks
// that do nothing here.
#pragma once

#include "agent/eval/locks/LockingDataLocation.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

inline constexpr char cClientStorageFolder[] = "/var/opt/ZELClient";
inline constexpr char cClientLibFolder[] = "/opt/ZELClient/ZELLib";

// Sets the storage and library folders.
void PlatformStoragePathSetup();
// The storage folder's ".ZELClientRunning".
LockingDataLocation MakeZELClientRunningLocation();
// Takes the single-instance lock without waiting. False, with "ZELClient is already running.\n"
// on standard error, when another process holds it; false with "Unable to acquire
// ZELClientRunning lock.\n" when taking it fails.
bool IsOnlyInstance();
bool ReleaseOnlyInstance();
void ReleaseSingleInstanceLock();

bool HasMinimumSystemRequirements();
// The site data file of a site folder of the data folder; the sites layer installs it. Without
// one, the site data files are not checked.
using SiteDataFileLocator = FileLocation (*)(const FileLocation& siteFolder);
void SetSiteDataFileLocator(SiteDataFileLocator locator);
// Whether the agent may write its data folder, today's log file and every site data file; a
// missing data folder is created.
bool HasRequiredPermissions();
// Whether the agent can write at `location`: an empty location counts as writable; a missing
// file is created and removed again.
bool IsFileWritable(const FileLocation& location);
bool IsPermissionError(int error);

void SelectDownloadModule();
void FlushWorkingSet();
void AdjustFileOwnershipAndSecurity(const FileLocation& location);
std::uint32_t AdjustStackLimit(std::uint32_t size);
