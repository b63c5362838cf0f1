// Tests of file URLs: making them from locations, resolving them to locations, and that a name
// added to a folder URL can never resolve outside that folder.
#include "foundation/formats/url/UnixFileURL.h"

#include "foundation/formats/url/URLResolution.h"
#include "foundation/formats/url/tests/URLTestText.h"
#include "foundation/io/fileerrors/BadFileNameError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

std::string FileURL(const std::string& path) {
    return Str(UnixPlatform::MakeFileURL(FileLocation(Ref(path))));
}

std::string Resolved(const std::string& url) {
    const URL parsed = MakeURL(url);
    return Str(UnixPlatform::ResolveFileURL(URLInfo(parsed)).PathRef());
}

TEST(UnixFileURLTest, MakesFileURLsFromLocations) {
    struct Case {
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"/usr/local/a b", "file:///usr/local/a%20b"},
        {"/tmp/dir/", "file:///tmp/dir"},
        {"/a//b", "file:///a/b"},
        {"/a/../b", "file:///b"},
        {"/", "file:///"},
        {"a/b", "file:///a/b"},
        {"/tmp/100%", "file:///tmp/100%"},
        {"/tmp/x%41%4", "file:///tmp/x%2541%4"}, // read back, "%41" would be "A"
        {"/q?#x", "file:///q%3f%23x"},
        {"/caf\xc3\xa9", "file:///caf%c3%a9"},
        {"/a:b;c", "file:///a:b;c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileURL(c.path), c.url) << c.path;
    EXPECT_EQ(Str(UnixPlatform::MakeDirectoryURL(FileLocation(U8("/tmp/d")))), "file:///tmp/d");
    EXPECT_THROW(UnixPlatform::MakeFileURL(FileLocation()), BadFileNameError);
}

TEST(UnixFileURLTest, ResolvesFileURLsToLocations) {
    struct Case {
        const char* url;
        const char* path;
    };
    const Case cases[] = {
        {"file:///usr/local/a%20b", "/usr/local/a b"},
        {"file:///tmp/a%20b", "/tmp/a b"},
        {"file:///", "/"},
        {"file://h/", "/"},
        {"file:///a/", "/a"}, // the location drops a trailing '/'
        {"file:///a/b?q#f", "/a/b"},
        {"file:///a/../b", "/a/../b"}, // literal dot segments pass as they are
        {"file:///a;x=1", "/a;x=1"},
        {"file:///100%", "/100%"},
        {"file:a/b", "/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolved(c.url), c.path) << c.url;
    EXPECT_THROW(Resolved("file://h"), NoPathError);
}

TEST(UnixFileURLTest, EscapesThatWouldAddPathLevelsAreRefused) {
    // "file:///a%2fb" would name /a/b: one URL component becoming two path levels.
    for (const char* url : {"file:///a%2fb", "file:///a%2Fb", "file:///d/%2e%2e/x", "file:///d/%2e",
                            "file:///d/.%2E", "file:///%2e%2e%2fetc"})
        EXPECT_THROW(Resolved(url), UnsafeFileURLComponent) << url;
}

TEST(UnixFileURLTest, LocationsRoundTripThroughFileURLs) {
    for (const char* path : {"/usr/local/a b", "/tmp/x%y", "/tmp/x%41", "/%25%%",
                             "/caf\xc3\xa9/d;e=f", "/a b/c#d?e"}) {
        const URL url =
            UnixPlatform::MakeFileURL(FileLocation(EncodingCast<UStringRef<UTF8>>(path)));
        EXPECT_EQ(Str(UnixPlatform::ResolveFileURL(URLInfo(url)).PathRef()), path) << path;
    }
}

// For a folder URL F and any outside name n, the file URL AddFileName(F, n) resolves to an entry
// directly inside F's folder, or one of the two steps refuses with its own error.
TEST(UnixFileURLTest, AddedNamesStayInsideTheirFolder) {
    const URL folder = UnixPlatform::MakeDirectoryURL(FileLocation(U8("/srv/site")));
    ASSERT_EQ(Str(folder), "file:///srv/site");
    const URL folderURL = MakeURL(Str(folder) + "/");
    enum Outcome { inside, refusedName, refusedURL };
    struct Case {
        const char* name;
        Outcome outcome;
        const char* entry; // for `inside`: the entry's name in the folder
    };
    const Case cases[] = {
        {"..", refusedName, nullptr},
        {".", refusedName, nullptr},
        {"", refusedName, nullptr},
        {"../x", refusedURL, nullptr},
        {"a/../../x", refusedURL, nullptr},
        {"/etc/passwd", refusedURL, nullptr},
        {"x", inside, "x"},
        {"a b", inside, "a b"},
        {"...", inside, "..."},
        {"..x", inside, "..x"},
        {"100%", inside, "100%"},
        // A '%' is part of the name, never the start of an escape.
        {"%2e%2e", inside, "%2e%2e"},
        {"..%2fx", inside, "..%2fx"},
        {"report%41.txt", inside, "report%41.txt"},
        {"q?#", inside, "q?#"},
        {"c:d", inside, "c:d"},
    };
    for (const Case& c : cases) {
        const UStringRef<UTF8> name = EncodingCast<UStringRef<UTF8>>(c.name);
        Outcome outcome = inside;
        std::string path;
        try {
            const URL file = AddFileName(folderURL, name);
            path = Str(UnixPlatform::ResolveFileURL(URLInfo(file)).PathRef());
        } catch (const UnusableURLFileName&) {
            outcome = refusedName;
        } catch (const UnsafeFileURLComponent&) {
            outcome = refusedURL;
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
        if (c.outcome == inside) {
            EXPECT_EQ(path, std::string("/srv/site/") + c.entry) << c.name;
        }
    }
}

} // namespace
