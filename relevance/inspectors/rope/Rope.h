// rope: the relevance "rope", a string built by concatenation without copying. A rope node holds
// at most one text piece of its own and refers to the ropes before and after it; its text is the
// text of `left`, then `piece`, then the text of `right`. Only `piece` is owned: `left` and
// `right` point at the operand values of the "&" that made the node, which the engine keeps alive
// for as long as it holds the result. Copying a rope shares its piece and copies the references.
//
// Every walk over a rope (length, containment, gathering, writing) keeps its own stack of the
// nodes still to visit instead of recursing, so a rope of any depth is walked in constant
// machine stack. The walks visit a node once for every path that leads to it: a rope that refers
// to the same operand twice counts and writes its text twice.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/search/MatchLoop.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>
#include <vector>

struct rope {
    static constexpr const char* inspectorTypeName = "rope";

    // The number of bytes of the text (UTF-8 bytes, not characters). Counted in 64 bits: a rope
    // that refers to one operand several times can be longer than 4 GiB.
    std::uint64_t Length() const;

    const rope* left = nullptr;
    inspector_string piece;
    const rope* right = nullptr;
};

// Calls `visit` with the bytes of each piece of `text`, in text order, until it answers true;
// answers whether it did.
template <class Visit>
bool ForEachPiece(const rope& text, Visit&& visit) {
    std::vector<const rope*> pending;
    for (const rope* node = &text; node != nullptr || !pending.empty();) {
        for (; node != nullptr; node = node->left)
            pending.push_back(node);
        node = pending.back();
        pending.pop_back();
        if (visit(node->piece.Bytes())) return true;
        node = node->right;
    }
    return false;
}

// A rope of one piece, a copy of the string.
rope rope_of(const inspector_string& text);
// `text` followed by `after`, which becomes the new node's piece.
rope Concatenate(const rope& text, const inspector_string& after);
// `before`, as the new node's piece, followed by `text`.
rope Concatenate(const inspector_string& before, const rope& text);
// `first` followed by `second`; the new node's piece is empty.
rope Concatenate(const rope& first, const rope& second);

integer length_of(const rope& text);
// Whether `pattern` occurs in the text, byte for byte, also across pieces; the empty pattern
// occurs in every rope.
boolean Contains(const rope& text, const inspector_string& pattern);
// The whole text as one new string.
inspector_string AsString(const rope& text);

// Appends the text to `out`, in text order.
CopiedUString<UTF8>& operator<<(CopiedUString<UTF8>& out, const rope& text);
// Writes the text into the window, each piece as far as it fits; bytes that do not fit are
// dropped.
Buffer& operator<<(Buffer& out, const rope& text);

// Feeds the pieces of `text` (none for a null rope) to `loop` in text order; true as soon as a
// match ends inside a piece.
bool Scan(const rope* text, MatchLoop& loop);
// Feeds one piece to `loop`; true when a match ends inside it.
bool Scan(ConstData piece, MatchLoop& loop);
