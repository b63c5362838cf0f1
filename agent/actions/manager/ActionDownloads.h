// Action downloads: what the action manager does when a download's hash does not match.
#pragma once

struct ActionLogID;
class DownloadHashMismatchErrorInfo;

// Logs the files whose hash did not match, with the hashes computed, for the action; true when
// the download is to be tried again ("_ZELClient_Download_RetryHashMismatch").
bool HandleHashMismatch(const DownloadHashMismatchErrorInfo& mismatch, const ActionLogID& id);
