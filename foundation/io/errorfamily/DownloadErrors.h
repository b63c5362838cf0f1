// The failures of the resumable download handler and the download jobs: the handler stopped by
// its owner (killed, cancelled, paused), a transfer without progress, and a download whose status,
// size, content, byte range or disk use is not acceptable. None carries data: the class names the
// failure and is the text of what() and uwhat().
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/errorfamily/ErrorFamilyCopiers.h"

// No data arrived for longer than the download allows.
class DownloadInactivityTimeout : public DebuggableException {};

// The handler was stopped for good; the download job must end at once.
class HttpHandlerKilled : public DebuggableException {};
// The download was cancelled by its owner.
class HttpHandlerCANCEL : public DebuggableException {};
// The download was paused by its owner.
class HttpHandlerPAUSE : public DebuggableException {};

// The downloaded bytes do not have the expected hash.
class HttpRestartableHashMismatch : public DebuggableException {};
// The downloaded content is not what was asked for.
class HttpRestartableBadContent : public DebuggableException {};
// The server answered with a status the handler cannot continue with.
class HttpRestartableBadHttpStatus : public DebuggableException {};
// The server is busy: a bad status that is worth retrying later.
class HttpRestartableServerBusy : public HttpRestartableBadHttpStatus {};
// The download's size differs from the expected size.
class HttpRestartableSizeMismatch : public DebuggableException {};
// The server's byte range does not fit the request.
class HttpRestartableBadRangeSpecifier : public DebuggableException {};
// The download would exceed the disk space it may use.
class HttpRestartableDiskLimitExceeded : public DebuggableException {};
// The download would leave less free disk space than required.
class HttpRestartableDiskFreeExceeded : public DebuggableException {};
