// The content-message reader offered to the content-message inspectors: walk a site's messages
// in the advice list, learn their ids and relevance, read their raw header bytes and pick header
// fields out of those bytes. FillDravinReaders puts the four operations into an inspector
// context. They run on the thread that owns the content store.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"

class SiteMap;

// Fills `data` for the first complete message of `site` at or after data->index that is a leaf
// or leads a multi-action group (relevant ones only, offers only when asked); false when there
// is none or the site or the record is null.
bool DRGetDravinProperties(const SiteMap* site, InspectorDravinData* data, bool relevantOnly,
                           bool offersOnly);
// Sets data->headerSize to the size of the header of the message at data->index. Reading the
// header may throw MessageFileError.
bool DRGetDravinHeaderSize(InspectorDravinData* data);
// Reads the header of the message at data->index into data->headerBuffer. The buffer's size is
// not passed: the read is made only when data->headerSize is the message's header size, as
// DRGetDravinHeaderSize set it; otherwise false. A file shorter than the header throws the file
// layer's read error.
bool DRGetDravinHeaderData(InspectorDravinData* data);
// Finds the field `name` (compared without case; an empty name takes the first field) in the
// header of `message`: sets `value` (and, for an empty name, `name` to the field's name as
// written) and `rest` to the message from the field that follows on (empty when the field is the
// header's last), and returns true. No such field, or any failure, returns false.
bool DRGetDravinHeader(ConstData& message, ConstData& name, ConstData& value, ConstData& rest);

// Sets operations 1-4 of `context` to the four functions above.
void FillDravinReaders(InspectorDravinContext& context);
