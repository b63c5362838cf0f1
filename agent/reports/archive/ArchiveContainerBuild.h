// Writing the container of an archive being prepared: the index first, then each listed file
// that "Next" holds a copy of and, when every file is to be sent, the unchanged ones from "Last".
#pragma once

#include "agent/reports/archive/ArchiveFolders.h"
#include "agent/reports/archive/ArchiveWriter.h"
#include "agent/sites/filelist/STDFileList.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/fileutil/CpuBudget.h"

#include <functional>

// A stop request ended the build.
class ArchiveManagerAbort : public DebuggableException {};
// The build failed; both archive folders were emptied.
class ArchiveManagerBuildArchiveError : public DebuggableException {};

// Adds "Next"/"Index.tmp" as "Index.txt" with the time `now`, then for each item in order the copy
// in "Next" under its name, or with `sendAll` the one in "Last", with the item's time; files
// found in neither are left out. The budget (may be null) is balanced before each item;
// `stopRequested` is asked after each and ends the build with ArchiveManagerAbort. Ends the
// writer.
void BuildArchiveFile(ArchiveWriter& writer, const ArchiveFolders& folders, bool sendAll,
                      const STDFileList& current, CpuBudget* budget,
                      const std::function<bool()>& stopRequested, Instant now);
