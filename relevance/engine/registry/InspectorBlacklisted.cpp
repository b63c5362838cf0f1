// InspectorBlacklisted's destructor, which anchors its virtual table here, and its copier.
#include "relevance/engine/registry/InspectorBlacklisted.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<InspectorBlacklisted> copier;
} // namespace

InspectorBlacklisted::~InspectorBlacklisted() = default;
