// "default web browser": registered so that expressions naming it parse and type-check; this
// platform has no default browser, so it never has a value.
#include "files/inspectors/objects/FilesystemObject.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"

namespace {

file DefaultWebBrowserextension() {
    throw NoSuchObject();
}

const Prop defaultWebBrowser("default web browser", "default web browsers",
                             &DefaultWebBrowserextension);

} // namespace
