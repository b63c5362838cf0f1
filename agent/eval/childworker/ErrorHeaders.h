// The wire form of child-worker errors: the `error` header that the child sends in place of an
// answer, and the parent's check of every answer header, which raises the error a received
// `error` header describes.
#pragma once

#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/PipeInterface.h"

#include <string_view>

namespace ChildWorker {

// The `error` header for `error`: type, file, line, debugInfo. Header values have no escaping, so
// '"' becomes '\'' and '>' becomes ')' in every value, and debugInfo is cut (at a character
// boundary) so that the whole header fits in 256 bytes; the parent can then always read it.
PipeInterface::MsgHeader MakeErrorHeader(const ErrorWithDebugInfo& error);

// Writes MakeErrorHeader(error) to the pipe.
void sendErrorResponse(PipeInterface& pipe, const ErrorWithDebugInfo& error);

// Parent side: accepts a header named `expected`; a header of another name raises ProtocolError
// ("expected: E actual: A"); an `error` header raises the error it carries (ProtocolError,
// RequestHandlerThrew, BadChildSettingName or BadChildSettingValue from the child, anything else
// as a parent ProtocolError "(type: T file: F line: L debugInfo: D)").
void requireReply(const PipeInterface::MsgHeader& header, std::string_view expected);

} // namespace ChildWorker
