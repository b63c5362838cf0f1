// URLPathBuilder: builds an encoded URL path out of components. Each added component is encoded
// as a path segment (URLEncoder::PChar(): '/' becomes "%2f") and separated from the path so far
// by one '/'. A component given as text is the text itself: a '%' in it that would read back as
// an escape is escaped too. A component already encoded (taken from a URL) is added with its
// escapes as they are. A path built from nothing has no leading '/' until Absolute() gives it
// one. A builder taken from a URLBuilder hands its path back with End().
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/CopiedUString.h"

class URLBuilder;

// End() was called on a path or query builder that belongs to no URLBuilder.
class URLPartBuilderHasNoOwner : public DebuggableException {};

class URLPathBuilder {
public:
    // Standalone: empty, or starting with a copy of `path`.
    URLPathBuilder() = default;
    explicit URLPathBuilder(URLPath path) : path_(path.UText()) {}
    // Owned by `owner`, which must outlive this builder.
    explicit URLPathBuilder(URLBuilder& owner) : owner_(&owner) {}
    URLPathBuilder(URLBuilder& owner, URLPath path) : path_(path.UText()), owner_(&owner) {}

    // Empties the path.
    URLPathBuilder& Reset();
    // Puts a '/' in front unless the path already begins with one ("" becomes "/").
    URLPathBuilder& Absolute();
    // Removes one leading '/'.
    URLPathBuilder& Relative();

    // A new component: the text `component` encoded as a path segment ("50%41 off" gives
    // "50%2541%20off").
    URLPathBuilder& Add(const UStringRef<UTF8>& component);
    // A new component: the texts `component`, ';' and `parameters`, both encoded as path
    // segments.
    URLPathBuilder& Add(const UStringRef<UTF8>& component, const UStringRef<UTF8>& parameters);
    // A new component: `component`, already encoded, with the bytes a path segment cannot hold
    // escaped and its escapes left as they are ("a%20b c" gives "a%20b%20c").
    URLPathBuilder& AddEncoded(const UStringRef<UTF8>& component);
    // `path` unchanged after a new separator: its relative part when the path so far is not
    // empty, the whole of it when it is.
    URLPathBuilder& Add(URLPath path);

    // A view of the path so far, valid until the builder changes.
    URLPath Result() const { return URLPath(path_.Ref()); }
    // Hands the path to the owning URLBuilder (its Path) and returns it. Throws
    // URLPartBuilderHasNoOwner for a standalone builder.
    URLBuilder& End();

private:
    // Appends '/' when the path is not empty and does not end with one.
    void StartComponent();

    CopiedUString<UTF8> path_;
    URLBuilder* owner_ = nullptr;
};
