// xovk's window: a row of [Quit] [OVK] [filename: ...] [open] above a 400 by 500 pixel text area
// of relevance questions. "OVK" or Ctrl+A evaluates the whole text and replaces it by the
// questions and their answers as the file mode of the query tools writes them; Ctrl+T adds the
// time lines, Ctrl+Q gives the questions back without answers. "open" (or a line end typed in
// the file name field) loads the named file into the text area.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

namespace XOVK {

// Answers a file of question text into an output file; true on success (evaluateFile's form).
using FileEvaluator = bool (*)(const FileLocation& input, const FileLocation& output,
                               bool showErrors, bool timing, bool evaluate, bool showTypes);
// Puts another evaluator in evaluateFile's place; for tests of the failure path.
void SetFileEvaluator(FileEvaluator evaluator);

// Opens the window on the display that the toolkit's options or DISPLAY name and runs the
// toolkit's event loop. The program ends there: with status 0 on "Quit" or a window manager's
// delete request, or through the toolkit when the display cannot be opened.
[[noreturn]] void RunWindow(int argc, char** argv);

} // namespace XOVK

// The whole program: the start-up, then the window. Returns only the status of a failed
// start-up.
int RunXOVK(int argc, char** argv);
