// The transcoding hooks: text converted between UTF-8 and the local 8-bit set or the content
// exchange encoding through the host's transcoding set-up. The agent installs its own set-up
// (ClientTranscode) at start-up; until then, and in the query tools, the process encodings are
// used. A character the target set cannot hold makes the conversion fail; nothing is substituted.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>
#include <string_view>

class InspectorTranscodeContext;

// Each hook empties `out`, converts `text` into it and answers true on success (a warning status
// is success). On failure it answers false, leaving in `out` what the converter produced, and,
// when `context` is not null, names the failure "transcoding <converter> in <context>" and
// hands it to the set-up's error log.
bool ClientZqvToUTF8(std::string_view text, std::string& out, const char* context);
bool ClientLocalToUTF8(std::string_view text, std::string& out, const char* context);
bool ClientUTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* context);
bool ClientUTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* context);

// Whether ClientUTF8ToLocal would hand UTF-8 text on as it stands: the process encodings are in
// use and the local set is UTF-8, whose conversion from UTF-8 copies the bytes unchecked (an
// invalid sequence included). Callers may then skip the conversion and use the bytes.
bool ClientUTF8IsLocal();

// Installs the host's transcoding set-up (null: the process encodings again); the caller keeps
// it alive while it is installed.
void SetClientTranscoder(const InspectorTranscodeContext* transcoder);
