// Action downloads: what the action manager does when a download's hash does not match.
#pragma once

#include <cstdint>

struct ActionLogID;
class DownloadHashMismatchErrorInfo;

// Logs the files whose hash did not match, with the hashes computed, for the action; true when
// the download is to be tried again ("_ZELClient_Download_RetryHashMismatch").
bool HandleHashMismatch(const DownloadHashMismatchErrorInfo& mismatch, const ActionLogID& id);

struct ActionData;
class TestConstraint;

// An action over the download size limit waits for the limit to change: `test` records the action,
// its verdict code and the current "_ZELClient_Download_SizeLimitMB" in decimal, which the re-check
// compares with the setting then.
void SetupChangeSettingConstraint(TestConstraint& test, std::uint64_t actionId,
                                  const ActionData& data);
