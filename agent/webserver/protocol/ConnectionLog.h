// The connection log: one line per dispatched request in a file per local day
// ("YYYYMMDD.log") in the configured folder, with day files older than the retention deleted at
// most once a day. Lines show the request URL with its secret query values masked. Off unless
// the configuration names a folder; nothing here ever throws or creates the folder.
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/protocol/HTTPMethod.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/IPAddressUnified.h"

// Appends "YYYY-MM-DD hh:mm:ss +hhmm -- address METHOD url" and LF to the day file of `now`
// (local time), after a retention pass when one is due.
void LogHTTPConnection(const HTTPServerConfiguration& configuration, const HTTPMethod& method,
                       const URL& url, const IPAddressUnified& clientAddress);
void LogHTTPConnection(const HTTPServerConfiguration& configuration, const HTTPMethod& method,
                       const URL& url, const IPAddressUnified& clientAddress, Instant now);

// Runs a retention pass over `folder` when more than 24 hours have passed since the last one:
// day files older than the retention in days, or dated after today, are deleted. The time of
// the pass is recorded first, so a retention of 0 or a failing pass still counts.
void DeleteOldLogFilesIfNeccessary(const HTTPServerConfiguration& configuration,
                                   const FileLocation& folder, Instant now);

namespace ConnectionLog {
// The start of the latest retention pass; 1 January 1904 before the first.
Instant LastLogFileDeletion();
// Back to 1 January 1904, for tests.
void ResetLastLogFileDeletion();
} // namespace ConnectionLog
