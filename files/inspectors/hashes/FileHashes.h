// The digests of a file's contents: MD5, SHA-1 and the four SHA-2 digests, each as lower-case
// hexadecimal text, computed afresh on every call by the evaluation context's crypto interface.
// A context without one raises NoInspectorContext; a file that cannot be opened or read raises
// the reading path's file error.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/formats/hashing/HashAlgorithm.h"
#include "relevance/engine/registry/InspectorString.h"

inspector_string FileHash(const file& value, HashAlgorithm::Type algorithm);

inspector_string FileMD5(Of, const file& value);
inspector_string FileSHA1(Of, const file& value);
inspector_string FileSHA224(Of, const file& value);
inspector_string FileSHA256(Of, const file& value);
inspector_string FileSHA384(Of, const file& value);
inspector_string FileSHA512(Of, const file& value);
