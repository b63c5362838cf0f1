// The files of a retrieved-property table: the property-list file that remembers when each
// property was last reported, and the final and temporary results files.
//
// Property-list file (framed texts are UTF-8 records; numbers are 4 bytes, big-endian):
//
//     "PropertyListStart-2" | first report time (seconds since 1970)
//     per property: key (decimal text) | last report time | definition stamp | report sequence
//     "PropertyListEnd"
//
// The older "PropertyListStart-1" files have no report sequence numbers; they are read, and the
// next save writes the current form. Times are kept to whole seconds.
#pragma once

#include "agent/eval/properties/AnalysisPropertyList.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <list>
#include <string_view>

class MemoryFile;

inline constexpr std::string_view cPropertyListStart1 = "PropertyListStart-1";
inline constexpr std::string_view cPropertyListStart = "PropertyListStart-2";
inline constexpr std::string_view cPropertyListEnd = "PropertyListEnd";

// Writes the property-list file of a table: its properties under their keys (result ids when
// `action` is set, property ids otherwise). The new file replaces the old one in one step, so a
// reader finds either the whole old list or the whole new one. A key text too long for its record
// throws FormatError and leaves the old file alone.
void SavePropertyList(const FileLocation& location, bool action,
                      const std::list<AnalysisProperty>& properties, Instant firstReportTime);

// Reads the table's property-list file into it (nothing when there is none) and sets
// `firstReportTime` from it. A malformed file throws FormatError; the properties read before the
// fault keep what they were given.
void MergeSavedPropertyList(AnalysisPropertyList& list, Instant& firstReportTime);

// Whether the new results differ from the final results file: a missing final file, another size
// or other bytes; empty new results differ only from a non-empty final file.
bool DiffQuestionResults(MemoryFile& results, const FileLocation& finalFile);

// Makes the temporary results file the final one, when there is a temporary one.
void ReplacePersistentQuestionResults(const AnalysisPropertyList& list);
