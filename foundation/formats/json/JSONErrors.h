// The exceptions of the JSON family: building and reading trees, parsing, writing and path
// lookup. None carries data; each reports its class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A node has another kind than the reader requires.
class JSONTypeMismatch : public DebuggableException {};

// AddValue on a node that is not an array (or a value arrived where a tree builder cannot place
// it).
class CannotAddJSONValue : public DebuggableException {};

// AddPair on a node that is not an object.
class CannotAddJSONPair : public DebuggableException {};

// The text is not a JSON document: every syntax error of the parser.
class InvalidJSON : public DebuggableException {};

// A tree builder was asked for a value it does not have: no document was completed, a container
// was closed that was never opened, or an object member arrived without its key.
class NoJSONValue : public DebuggableException {};

// The parser was fed before Start, or after ReceiveEnd.
class JSONParserNotStarted : public DebuggableException {};

// The tree writer met a handle that holds no node.
class UnknownJSONType : public DebuggableException {};

// A float to be written is an infinity or a NaN, which JSON cannot express.
class JSONNumberNotFinite : public DebuggableException {};

// A JSON path is malformed, or names a member or element that does not exist.
class InvalidJSONPath : public DebuggableException {};
