// InspectorPluginBlackListContext: the prefetch plug-ins that the host has banned in this run.
// A record of one optional operation.
#pragma once

#include "foundation/text/strings/CopiedUString.h"

#include <list>

class InspectorPluginBlackListContext {
public:
    virtual ~InspectorPluginBlackListContext() = default;

    // Replaces the list's contents with one text per banned plug-in, in the order they were
    // banned.
    void (*GetBlackListedPlugins)(std::list<CopiedUString<UTF8>>& plugins) = nullptr;
};
