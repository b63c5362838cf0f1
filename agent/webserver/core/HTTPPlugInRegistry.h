// HTTPPlugIn: a request handler for chosen URL paths, other than the server's file serving.
// HTTPPlugInRegistry owns the plug-ins and finds the one for a request path: the longest
// registered leading part of the decoded, lower-cased path, or the default plug-in. The agent
// registers none, so every allowed request is a file request.
#pragma once

#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/CopiedUString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ThreadGroup;
class WritingHTTPConnectionPool;
struct HTTPRequestParameters;
struct HTTPServerConfiguration;

class HTTPPlugIn {
public:
    // The paths served, relative to the root, without a leading "/", in decoded form; each also
    // covers everything below it.
    explicit HTTPPlugIn(std::vector<CopiedUString<UTF8>> paths) : m_paths(std::move(paths)) {}
    virtual ~HTTPPlugIn() = default;

    // Answers the request through the pool. `stopping` turns true when the server is torn down;
    // work that must not block the poll loop runs on a thread of `threads`.
    virtual void HandleRequest(const std::shared_ptr<HTTPRequestParameters>& request,
                               WritingHTTPConnectionPool& pool, const bool& stopping,
                               const HTTPServerConfiguration& configuration,
                               ThreadGroup& threads) = 0;

    const std::vector<CopiedUString<UTF8>>& Paths() const { return m_paths; }

private:
    std::vector<CopiedUString<UTF8>> m_paths;
};

class HTTPPlugInRegistry {
public:
    HTTPPlugInRegistry() = default;
    HTTPPlugInRegistry(const HTTPPlugInRegistry&) = delete;
    HTTPPlugInRegistry& operator=(const HTTPPlugInRegistry&) = delete;

    // Takes the plug-in; each of its paths, lower-cased, now leads to it (a path registered
    // before is taken over silently; the earlier plug-in stays owned).
    void Register(std::unique_ptr<HTTPPlugIn> plugIn);
    void Register(HTTPPlugIn* plugIn);
    // Register, and the plug-in serves every path no entry covers.
    void RegisterDefault(HTTPPlugIn* plugIn);

    // The plug-in for the path, else the default (which may be null). The registry keeps it.
    HTTPPlugIn* Lookup(const URLPath& path) const;
    // The registered lower-cased paths, ascending.
    std::vector<CopiedUString<UTF8>> GetPaths() const;

private:
    std::map<std::string, HTTPPlugIn*> m_paths;
    HTTPPlugIn* m_default = nullptr;
    std::vector<std::unique_ptr<HTTPPlugIn>> m_plugIns;
};
