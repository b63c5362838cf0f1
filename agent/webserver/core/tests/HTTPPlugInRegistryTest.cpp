// The plug-in registry: lookups as a table over one registry, replacement and ownership, the
// default plug-in.
#include "agent/webserver/core/HTTPPlugInRegistry.h"

#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class NamedPlugIn : public HTTPPlugIn {
public:
    NamedPlugIn(std::vector<std::string> paths, int* destroyed = nullptr)
        : HTTPPlugIn(Copies(paths)), m_destroyed(destroyed) {}
    ~NamedPlugIn() override {
        if (m_destroyed) ++*m_destroyed;
    }
    void HandleRequest(const std::shared_ptr<HTTPRequestParameters>&, WritingHTTPConnectionPool&,
                       const bool&, const HTTPServerConfiguration&, ThreadGroup&) override {}

private:
    static std::vector<CopiedUString<UTF8>> Copies(const std::vector<std::string>& paths) {
        std::vector<CopiedUString<UTF8>> copies;
        for (const std::string& path : paths)
            copies.emplace_back(StdToUTF8Ref(path));
        return copies;
    }
    int* m_destroyed;
};

HTTPPlugIn* Find(const HTTPPlugInRegistry& registry, const std::string& path) {
    return registry.Lookup(URLPath(StdToUTF8Ref(path)));
}

TEST(HTTPPlugInRegistry, EmptyRegistryFindsNothing) {
    HTTPPlugInRegistry registry;
    for (const char* path : {"/", "", "/x", "/a/b"})
        EXPECT_EQ(Find(registry, path), nullptr) << path;
}

TEST(HTTPPlugInRegistry, PathsCoverWhatLiesBelowThem) {
    HTTPPlugInRegistry registry;
    auto* docs = new NamedPlugIn({"docs"});
    auto* deep = new NamedPlugIn({"Docs/A/b"});
    auto* fallback = new NamedPlugIn({});
    registry.Register(docs);
    registry.Register(deep);
    registry.RegisterDefault(fallback);
    const std::vector<std::pair<std::string, HTTPPlugIn*>> cases = {
        {"/docs", docs},         {"/DOCS/x", docs},         {"/docs/x/y", docs},
        {"/docsx", fallback},    {"/docs/a/b/c", deep},     {"/docs/a/bc", docs},
        {"/docs%2Fa%2fB", deep}, {"/%44ocs", docs},         {"docs", docs},
        {"/", fallback},         {"/other/docs", fallback},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Find(registry, path), expected) << path;
    const std::vector<CopiedUString<UTF8>> paths = registry.GetPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(UTF8ToStd(paths[0].Ref()), "docs");
    EXPECT_EQ(UTF8ToStd(paths[1].Ref()), "docs/a/b");
}

TEST(HTTPPlugInRegistry, LaterRegistrationTakesThePathAndBothAreOwned) {
    int destroyed = 0;
    {
        HTTPPlugInRegistry registry;
        auto* first = new NamedPlugIn({"p"}, &destroyed);
        auto second = std::make_unique<NamedPlugIn>(std::vector<std::string>{"P"}, &destroyed);
        HTTPPlugIn* secondRaw = second.get();
        registry.Register(first);
        registry.Register(std::move(second));
        EXPECT_EQ(Find(registry, "/p/q"), secondRaw);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(HTTPPlugInRegistry, DefaultAloneServesEveryPath) {
    HTTPPlugInRegistry registry;
    auto* fallback = new NamedPlugIn({});
    registry.RegisterDefault(fallback);
    for (const char* path : {"/", "/a", "/a/b/c", "/%2F"})
        EXPECT_EQ(Find(registry, path), fallback) << path;
}

} // namespace
