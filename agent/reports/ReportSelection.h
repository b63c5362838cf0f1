// The classification of a content message's kind, which the action analyses and the action
// manager's sub-action search use as well as the report.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class MessageLocation;
class NotationReference;

// A result file that the report manager had to read could not be read.
class ReportFileUnreadable : public DebuggableException {};

// Reads the message's content and sets exactly one content-kind bit of its notation (written
// only when that bit is not yet set): analysis 0x40, analysis template 0x80, old-style analysis
// 0x08, action 0x10 or other content 0x20. Failures to read the content propagate.
void DetermineDravinType(MessageLocation& location, NotationReference& notation);
