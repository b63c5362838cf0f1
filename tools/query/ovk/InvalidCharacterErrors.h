// The "E: " lines ovk writes for question text the content exchange encoding cannot carry and
// for an inspector catalogue path it cannot use. Each is one line, with no empty line after it.
#pragma once

#include <string_view>

class CharacterSetResult;
class CoutLineReceiver;

// "E: Relevance expressions are restricted to ZQV character set. Invalid character: " and the
// result's escaped invalid input.
void SendInvalidCharacterError(CoutLineReceiver& out, CharacterSetResult& result);
// The same, then " included in file: " and the file name as the command line gave it.
void SendInvalidCharacterErrorFile(CoutLineReceiver& out, CharacterSetResult& result,
                                   std::string_view file);
// "E: " and `message`; with a null message, "E: Unable to use the file path from variable
// OVKDumpInspectorsFilePath".
void SendInvalidDumpInspectorsFileError(CoutLineReceiver& out, const char* message);
