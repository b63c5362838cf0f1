// MakeDiagnosticMessage: one line of text for a log about the exception being handled, whatever
// its kind.
#pragma once

#include "foundation/text/strings/AutoUString.h"

// Call only inside a catch handler. The text of the exception being handled: a
// DebuggableException's uwhat, another standard exception's what (taken as UTF-8), and "No
// diagnostic message available" for anything else, or when no exception is being handled.
AutoUString<UTF8> MakeDiagnosticMessage();
