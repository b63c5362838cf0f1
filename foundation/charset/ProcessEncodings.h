// The process-wide encoding labels: the content exchange character set (the set the deployment's
// content is written in, "zqv"), the local character set of the computer's locale, and UTF-8.
// Until InitializeEncoding runs, the content exchange and local labels are "US-ASCII". The labels
// are written only by InitializeEncoding, early in start-up on the main thread, and read freely
// afterwards.
#pragma once

#include "foundation/text/IANANamedTextEncoding.h"

#include <string>

// Fixes the labels. The content exchange label becomes the standard name of the set `zqvName`
// names ("" names ICU's default converter), or that of ICU's default converter when the name
// cannot be opened. The local label becomes the standard name of ICU's default converter; with
// `overrideToUTF8`, when the locale "en_US.UTF-8" can be set for the process, it becomes "utf-8".
// Never throws for a bad name.
void InitializeEncoding(const std::string& zqvName, bool overrideToUTF8);

const std::string& GetZQVEncodingName();
const std::string& GetLocalEncodingName();
const std::string& GetUTF8EncodingName();
const IANANamedTextEncoding& GetZQVNamedTextEncoding();
const IANANamedTextEncoding& GetLocalEncoding();
const IANANamedTextEncoding& GetUTF8Encoding();
