// Site version lists: their order, dominance, text forms and components, all on the version
// vectors of the foundation.
#include "relevance/types/version/SiteVersionList.h"

#include "foundation/text/versions/ManyVersionText.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

// Exposes the vector operations of the foundation as relevance functions, each working on the
// views that Components() returns and wrapping the result.
boolean operator==(const SiteVersionList& a, const SiteVersionList& b) {
    return boolean(a.Components() == b.Components());
}

boolean operator<=(const SiteVersionList& a, const SiteVersionList& b) {
    return boolean(a.Components() <= b.Components());
}

// Swapping and negating is right only because the order is total: of two lists, one is always <=
// the other.
boolean operator<(const SiteVersionList& a, const SiteVersionList& b) {
    return boolean(!(b <= a));
}

// Unlike "<=", this can fail both ways: of "1,3" and "2,2" neither contains the other.
boolean Contains(const SiteVersionList& a, const SiteVersionList& b) {
    return boolean(Dominates(a.Components(), b.Components()));
}

inspector_string SiteVersionListToString(const SiteVersionList& list) {
    return AsPlainInspectorString(ManyVersionToText(list.Components()));
}

SiteVersionList StringToSiteVersionList(const inspector_string& text) {
    return SiteVersionList(TextToManyVersion(text.Bytes()));
}

integer SiteVersionListComponent(const integer& index, Of, const SiteVersionList& list) {
    // Must precede the cast below: -1 as unsigned would be huge and give 0 instead of the
    // exception.
    if (index.Value() < 0) throw NoSuchObject();
    const ConstManyVersionRef components = list.Components();
    // Compared in 64 bits before narrowing, so a large index can't wrap round to a real component.
    if (static_cast<std::uint64_t>(index.Value()) >= components.size()) return integer(0);
    return integer(components[static_cast<std::size_t>(index.Value())]);
}
