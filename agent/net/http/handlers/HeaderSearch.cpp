// The line-start search shared by the extract operations and the capturing handler.
#include "agent/net/http/handlers/HeaderSearch.h"

#include "foundation/text/textops/TextOps.h"

const UTF8::Unit* FindAtLineStart(const UStringRef<UTF8>& head, const UStringRef<UTF8>& key) {
    if (key.IsEmpty()) return nullptr;
    UStringRef<UTF8> rest = head;
    for (;;) {
        const UTF8::Unit* at = Find(rest, key);
        if (at == rest.end()) return nullptr;
        if (at == head.begin() || at[-1] == '\r' || at[-1] == '\n') return at;
        rest = UStringRef<UTF8>(at + 1, head.end());
    }
}
