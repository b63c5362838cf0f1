// Override lookup through the linked sets, and the process-wide default and custom contexts.
#include "foundation/text/format/FormatOverrideContext.h"

bool FormatOverrideContext::HasOverride(const UStringRef<UTF8>& key) const {
    return FindOverride(key) != nullptr;
}

UStringRef<UTF8> FormatOverrideContext::Override(const UStringRef<UTF8>& key,
                                                 const UStringRef<UTF8>& defaultText) const {
    const TextPair* found = FindOverride(key);
    return found ? found->second : defaultText;
}

UStringRef<UTF8> FormatOverrideContext::Override(const UStringRef<UTF8>& key) const {
    return Override(key, key);
}

void FormatOverrideContext::AddLanguage(FormatOverrideLink& link) {
    languages_.Add(link, BeforeStart{});
}

void FormatOverrideContext::RemoveLanguage(FormatOverrideLink& link) {
    languages_.Remove(link);
}

bool FormatOverrideContext::isCustom() const {
    return false;
}

std::unique_ptr<FormatOverrideContext> FormatOverrideContext::CreateNewInstance() const {
    return std::make_unique<FormatOverrideContext>();
}

// A plain walk over the links: nothing is added or removed while formatting, so no loop needs to
// be registered with the list.
const TextPair* FormatOverrideContext::FindOverride(const UStringRef<UTF8>& key) const {
    for (const ListNode* node = languages_.First(); node; node = node->Next()) {
        const FormatOverrideSet& set = ListOf<const FormatOverrideSet>::DownCast(node)->Object();
        if (const TextPair* found = FindTextPair(set.Overrides(), key)) return found;
    }
    return nullptr;
}

namespace {

// Destroyed at exit; the default context's destructor empties its list.
struct ProcessContexts {
    FormatOverrideContext defaultContext;
    std::unique_ptr<FormatOverrideContext> custom;
};

ProcessContexts& Contexts() {
    static ProcessContexts contexts;
    return contexts;
}

} // namespace

FormatOverrideContext& GlobalFormatOverrideContext() {
    ProcessContexts& contexts = Contexts();
    return contexts.custom ? *contexts.custom : contexts.defaultContext;
}

void SetCustomFormatOverrideContext(std::unique_ptr<FormatOverrideContext> context) {
    ProcessContexts& contexts = Contexts();
    if (context.get() == contexts.custom.get()) {
        // The same object handed in a second time: it is already owned here.
        static_cast<void>(context.release());
        return;
    }
    contexts.custom = std::move(context);
}

FormatOverrideContext* GetCustomFormatOverrideContext() {
    return Contexts().custom.get();
}
