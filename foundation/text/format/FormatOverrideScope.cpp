// Linking a set into a context for the lifetime of a scope.
#include "foundation/text/format/FormatOverrideScope.h"

FormatOverrideScope::FormatOverrideScope(const FormatOverrideSet& set,
                                         FormatOverrideContext& context)
    : link_(set), context_(&context) {
    context.AddLanguage(link_);
}

// A context that was destroyed first has already unlinked the set (its list forgets its nodes),
// so it is only told when the link is still in a list; that keeps a late scope harmless.
FormatOverrideScope::~FormatOverrideScope() {
    if (link_.IsLinked()) context_->RemoveLanguage(link_);
}
