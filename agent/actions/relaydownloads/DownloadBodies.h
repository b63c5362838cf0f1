// The bodies of a download request: the list of files an agent asks its relay about ("0", then
// one target line each, LF-ended), and the relay's answer ("{version}", then one response line
// each).
#pragma once

#include "agent/actions/relaydownloads/DownloadRequestTarget.h"
#include "agent/actions/relaydownloads/DownloadResponse.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <vector>

// The format version line, then one line per target in the order given (Start, bytes, End).
void WriteDownloadRequest(const std::vector<DownloadRequestTarget>& targets,
                          DataReceiver& receiver);

// The responses of an answer body, in its order; empty lines are skipped. Throws
// NotADownloadResponse when the version line is no number, and what TextToDownloadResponse
// throws for a bad line (nothing read so far is returned then).
std::vector<DownloadResponse> ReadDownloadResponse(DataReader& reader);
