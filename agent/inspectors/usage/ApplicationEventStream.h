// ApplicationEventStream: one application's usage events as the process table hands them back
// from the measure log, one at a time, for the "execution" and "application usage" inspectors.
// Every listing reads the log from its beginning: resetting gives a new stream, which the
// process table's first fetch initialises.
#pragma once

#include "foundation/io/measurelog/MeasureLogStream.h"
#include "relevance/engine/registry/InspectorString.h"

#include <optional>

class ApplicationEventStream {
public:
    // A new stream, read from the beginning of the log at the next fetch.
    void Reset() { stream.emplace(); }
    // Places the next event of the application `name` into the stream: false when none is left.
    // NoInspectorContext without a process-table context, InspectorProcessTableContextError
    // without its event operation; the process table's errors pass through.
    bool Fetch(const inspector_string& name);
    // The event the last successful fetch placed.
    const ExecutionEvent& Event() const { return stream->event; }

private:
    std::optional<MeasureLogStream> stream;
};

// Refuses to read application events while the host evaluates the relevance of content messages
// (CannotEvaluateNow). Without a content-message context that is NoInspectorContext when
// `contextRequired`, and no refusal otherwise; InspectorDravinContextError when the context has
// no evaluating test.
void RefuseDuringContentRelevance(bool contextRequired);
