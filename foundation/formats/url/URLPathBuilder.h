// URLPathBuilder: builds an encoded URL path out of components. Each added component is encoded
// as a path segment (URLEncoder::PChar(): '/' becomes "%2f", '%' stays, so text already encoded
// passes unchanged) and separated from the path so far by one '/'. A path built from nothing has
// no leading '/' until Absolute() gives it one. A builder taken from a URLBuilder hands its path
// back with End().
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

    // A new component: `component` encoded as a path segment.
    URLPathBuilder& Add(const UStringRef<UTF8>& component);
    // A new component: `component`, ';' and `parameters`, both encoded as path segments.
    URLPathBuilder& Add(const UStringRef<UTF8>& component, const UStringRef<UTF8>& parameters);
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
