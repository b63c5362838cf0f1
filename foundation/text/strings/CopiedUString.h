// CopiedUString<E>: an owning string with copy semantics, for texts kept in containers and
// members. Copying (from another CopiedUString or from a view) makes an independent copy in
// storage of max(64, length) units; moving takes the text over.
#pragma once

#include "foundation/text/strings/AutoUString.h"

#include <utility>

template <class E>
class CopiedUString : public AutoUString<E> {
public:
    using Unit = typename E::Unit;

    CopiedUString() noexcept = default;
    explicit CopiedUString(UStringRef<E> text) : AutoUString<E>(MakeUString(text)) {}
    CopiedUString(const CopiedUString& other) : AutoUString<E>(MakeUString(other.Ref())) {}
    CopiedUString(CopiedUString&& other) noexcept : AutoUString<E>(std::move(other)) {}
    ~CopiedUString() = default;

    // `text` may be a view of this string: the copy is made before the old text is released.
    CopiedUString& operator=(UStringRef<E> text) {
        AutoUString<E>::operator=(MakeUString(text));
        return *this;
    }
    CopiedUString& operator=(const CopiedUString& other) { return *this = other.Ref(); }
    CopiedUString& operator=(CopiedUString&& other) noexcept {
        AutoUString<E>::operator=(std::move(other));
        return *this;
    }

    CopiedUString& operator+=(UStringRef<E> text) {
        AutoUString<E>::operator+=(text);
        return *this;
    }
    CopiedUString& operator+=(Unit unit) { return *this += UStringRef<E>(&unit, &unit + 1); }
};
