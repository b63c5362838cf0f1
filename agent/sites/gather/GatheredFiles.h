// Checks and transforms of files that a site synchronisation downloaded into the stage folder,
// and the difference stream that turns a site file's current bytes into its new ones.
//
// Difference stream: operations until the entry's size is used up exactly. An operation byte
// holds the operation in its high four bits (1 insert, 2 skip, 4 copy) and the number n of
// length bytes (1 to 4) in its low four; the length follows as n bytes little-endian, at most
// 0x7FFFFFFF; an insert's data follows its length. Skip and copy move through the old file from
// offset 0.
#pragma once

#include "agent/net/http/status/TransportStatus.h"

#include <cstdint>

class CompressedFileReader;
class DataReceiver;
class FileItem;
class FileLocation;
class FileReader;
class HashAlgorithms;
class STDFileItem;

// Whether the file's bytes match the entry's best allowed published hash; false when the entry
// has none. A hash whose algorithm has no digest throws the digest's error.
bool FileValid(const STDFileItem& entry, const FileItem& file, const HashAlgorithms& allowed);
// The same for a file already staged: a decrypted entry's first published hash is taken as it
// stands, and a hash without digest answers false.
bool PostTransformFileValid(const STDFileItem& entry, const FileItem& file,
                            const HashAlgorithms& allowed);
// Replaces a downloaded file by the form in which the agent keeps it (the entry's transform
// removed), after checking the decoded size and hash against the entry's stored ones. A plain
// transform leaves the file untouched. Failures are code 17 with a text saying what differed;
// the file then stays as it was. The stored form, written beside it as "___" and its name,
// replaces it in one step. Decoding errors are thrown.
TransportStatus AgentTransformSiteFile(const FileLocation& file, const STDFileItem& entry,
                                       const HashAlgorithms& allowed);

// Applies `count` bytes of difference stream from `stream` to `oldFile`, sending every output
// byte to `out` and then to `hash`. FormatError for a bad operation byte, a length above
// 0x7FFFFFFF, or an operation or insert that runs past `count`; NoMoreData when the stream ends
// early; the file layer's error when a copy runs past the old file's end.
void UnDiffFile(std::uint64_t count, FileReader& oldFile, CompressedFileReader& stream,
                DataReceiver& out, DataReceiver& hash);
