// evaluateFile: answers a file of question text into an output file, in a query evaluation
// context of its own. The output holds, with CR LF line ends, the lines the questioner copies
// (unchanged, in the content exchange encoding) and everything the asker writes (converted to
// the local encoding).
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// True when the input was processed to its end (conversion failures are reported in "E: "
// lines when showErrors is on, and processing goes on); false when anything else failed, in
// which case the output may hold what was written before the failure.
bool evaluateFile(const FileLocation& input, const FileLocation& output, bool showErrors,
                  bool timing, bool evaluate, bool showTypes);
