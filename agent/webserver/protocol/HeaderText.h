// Small readers of response text: the status line and the lines behind it, the status code and
// the reason phrase of a status line, and the length a header set announces. Text results are
// views into the text given.
#pragma once

#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPStatusCode.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

// The text does not begin with "HTTP/" (any case), or is shorter than 5 bytes.
class NoHTTPStatusCode : public DebuggableException {};

// The first line, up to its first CR or LF (the whole text without one).
UStringRef<UTF8> StatusHeader(const UStringRef<UTF8>& text);
// Everything behind the first line and its break (CR LF, LF CR, CR or LF); empty without one.
UStringRef<UTF8> NonStatusHeaders(const UStringRef<UTF8>& text);
// The digits after the version and its blanks, as a number. Throws NoHTTPStatusCode, and the
// decimal reader's NotANumeral (no digit) or NumeralTooLarge.
HTTP::StatusCode ParseStatusCode(const UStringRef<UTF8>& text);
// The text after the code and its blanks, up to the first CR or LF; empty when the text is no
// status line.
UStringRef<UTF8> ParseReasonPhrase(const UStringRef<UTF8>& text);
// The first "Content-Length" value as a number, 0 without one. Throws the decimal reader's
// NotANumeral or NumeralTooLarge.
std::uint64_t ContentLength(const HTTPHeaders& headers);
