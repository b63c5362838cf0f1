// The wire form of child-worker errors: the `error` header that the child sends in place of an
// answer, and the parent's check of every answer header, which raises the error a received
// `error` header describes.
#pragma once

#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/PipeInterface.h"

#include <cstddef>
#include <string_view>

namespace ChildWorker {

// The most of a source file's path that an error header carries.
inline constexpr std::size_t cMaxHeaderFileSize = 96;

// The `error` header for `error`: type, file, line, debugInfo. Header values have no escaping, so
// '"' becomes '\'' and '>' becomes ')' in every value; the file is cut to the end of its path
// (HeaderSourceFile) and debugInfo (at a character boundary) so that the whole header fits in
// 256 bytes, however long the path of the source folder; the parent can then always read it.
PipeInterface::MsgHeader MakeErrorHeader(const ErrorWithDebugInfo& error);

// The part of the source path `file` that an error header carries: all of it when it has at
// most cMaxHeaderFileSize bytes, else its end, begun after a '/' where the end holds one.
// Allocates nothing, as the helpers below, so that a forked child may use them.
std::string_view HeaderSourceFile(std::string_view file);
// The longest prefix of `text` of at most `room` bytes that does not end inside a UTF-8
// character.
std::string_view CutAtCharacter(std::string_view text, std::size_t room);
// Makes the bytes a header value: '"' becomes '\'' and '>' becomes ')'.
void MakeHeaderSafe(char* begin, char* end);

// Writes MakeErrorHeader(error) to the pipe.
void sendErrorResponse(PipeInterface& pipe, const ErrorWithDebugInfo& error);

// Parent side: accepts a header named `expected`; a header of another name raises ProtocolError
// ("expected: E actual: A"); an `error` header raises the error it carries (ProtocolError,
// RequestHandlerThrew, BadChildSettingName or BadChildSettingValue from the child, anything else
// as a parent ProtocolError "(type: T file: F line: L debugInfo: D)").
void requireReply(const PipeInterface::MsgHeader& header, std::string_view expected);

} // namespace ChildWorker
