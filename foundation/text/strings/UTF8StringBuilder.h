// UTF8StringBuilder: a growable vector of UTF-8 bytes for code that builds text by repeated
// appends and reads it back as a view.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <vector>

class UTF8StringBuilder {
public:
    UTF8StringBuilder() = default;
    explicit UTF8StringBuilder(UStringRef<UTF8> text);

    // Replaces the content; `text` may be a view of this builder.
    UTF8StringBuilder& operator=(UStringRef<UTF8> text);
    // Appends `text`; `text` may be a view of this builder.
    UTF8StringBuilder& operator+=(UStringRef<UTF8> text);

    // A view of the bytes (empty when there are none), valid until the next change.
    UStringRef<UTF8> Ref() const noexcept;
    operator UStringRef<UTF8>() const noexcept { return Ref(); }

private:
    std::vector<UTF8::Unit> bytes_;
};
