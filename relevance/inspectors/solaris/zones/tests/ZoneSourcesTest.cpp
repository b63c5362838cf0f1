// Zone data sources over a machine of the test's own: index lines of every shape (valid,
// malformed, quoted paths, UUIDs), configuration files, and the merge with the kernel's zones.
#include "relevance/inspectors/solaris/zones/ZoneSources.h"

#include "foundation/io/fileerrors/FileIOError.h"
#include "platform/root/UnixPlatformRoot.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace {

// Drives the classes of ZoneSources.h directly: a table of index lines goes through ParseLine, and
// the Machine fixture writes an index, a kernel table and XML files into a temporary root that the
// readers then use. The readers open nothing until asked, so a test may write files after the
// fixture is built and rewrite them between calls. Several checks on failed calls also look at the
// outputs or the object, since those have to keep their earlier content.
const char* const kUpper = "4C4C4544-0035-3010-8052-B4C04F4B4E32";
const char* const kLower = "4c4c4544-0035-3010-8052-b4c04f4b4e32";

// The four expected texts count when `parses` is true; a refused line is checked for its refusal
// alone.
struct LineCase {
    std::string line;
    bool parses;
    const char* name;
    const char* state;
    const char* path;
    const char* uuid;
};

// Covers optional and empty fields, quoted paths and malformed UUIDs. A leading space stays part
// of the name, and the last line's UUID has the right length but a G where a hexadecimal digit
// belongs.
TEST(ZoneIndexLines, EveryShape) {
    const std::string u = kUpper;
    const LineCase cases[] = {
        {"web:installed:/zones/web:" + u, true, "web", "installed", "/zones/web", kLower},
        {"global:installed:/", true, "global", "installed", "/", ""},
        {"web:configured", true, "web", "configured", "", ""},
        {"web:configured:", true, "web", "configured", "", ""},
        {"q:installed:\"/zones/a:b\":" + u, true, "q", "installed", "/zones/a:b", kLower},
        {"q:installed:\"/zones/a:b\"", true, "q", "installed", "/zones/a:b", ""},
        {"q:installed:\"/zones/a", false, "", "", "", ""},
        {"q:installed:\"/zones/a\"x", false, "", "", "", ""},
        {"web::/zones/web", false, "", "", "", ""},
        {"web:", false, "", "", "", ""},
        {"web", false, "", "", "", ""},
        {":installed:/z", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {"# web:installed:/z", false, "", "", "", ""},
        {" web:installed:/z", true, " web", "installed", "/z", ""},
        {"web:installed:/z:not-a-uuid", false, "", "", "", ""},
        {"web:installed:/z:{" + u + "}", false, "", "", "", ""},
        {"web:installed:/z:" + u + " ", false, "", "", "", ""},
        {"web:installed:/z:4C4C4544-0035-3010-8052-B4C04F4B4E3G", false, "", "", "", ""},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active());
        for (const LineCase& c : cases) {
            std::string name;
            ZoneIndexFileReader::ZoneInfo info;
            ASSERT_EQ(ZoneIndexFileReader::ParseLine(c.line, name, info), c.parses) << c.line;
            if (!c.parses) continue;
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(info.state, c.state) << c.line;
            EXPECT_EQ(info.path, c.path) << c.line;
            EXPECT_EQ(info.uuid, c.uuid) << c.line;
        }
    }
}

class Machine : public testing::Test {
protected:
    Machine() : root_(UnixPlatform::platformRootVariable, folder_.Path()) {
        std::filesystem::create_directories(folder_.Child("etc/zones"));
        std::filesystem::create_directories(folder_.Child("proc"));
    }
    void Write(const std::string& name, const std::string& content) {
        folder_.WriteFile(name, content);
    }
    // One zone a line: id, name, raw status (new numbering).
    void Kernel(const std::vector<std::pair<long, std::string>>& zones) {
        std::string table;
        // The fixed fields give each zone raw status 4 and init process 1; the tabs keep the
        // later, empty fields in place.
        for (const auto& [id, name] : zones)
            table += std::to_string(id) + "\t" + name + "\t4\t1\t\tnative\t\t\t\n";
        Write("proc/zones", table);
    }
    static std::vector<ZoneLister::Entry> List() {
        std::vector<ZoneLister::Entry> zones;
        ZoneLister().allZones(std::back_inserter(zones));
        return zones;
    }

    Testing::TemporaryFolder folder_;
    Testing::ScopedEnvironment root_;
};

// Four of the six lines are refused, leaving a and c. The last one ends in CRLF, and its path must
// come out as /zc without the carriage return.
TEST_F(Machine, IndexKeepsNeighboursOfBadLines) {
    Write("etc/zones/index", std::string("web::/zones/web\nweb:\nweb\na:installed:/za\n") +
                                 "b:installed:/zb:bad-uuid\nc:installed:/zc\r\n");
    ZoneIndexFileReader reader;
    std::vector<ZoneIndexFileReader::Entry> lines;
    reader.allZones(std::back_inserter(lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, "c"); // last line first
    EXPECT_EQ(lines[0].second.path, "/zc");
    EXPECT_EQ(lines[1].first, "a");
}

// The reader hands over a's second line first and the merge keeps the first it receives, so the
// list says configured; the lookup reads in file order and says installed.
TEST_F(Machine, LastLineWinsInTheListingFirstInTheLookup) {
    Kernel({{0, "global"}, {3, "beta"}});
    Write("etc/zones/index", std::string("a:installed:/za\na:configured:/zb\n") +
                                 "beta:installed:/zones/beta:" + kUpper + "\n");
    const auto zones = List();
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0].first, "global");
    EXPECT_EQ(zones[0].second.getID(), 0);
    EXPECT_EQ(zones[1].first, "beta");
    EXPECT_EQ(zones[1].second.getID(), 3);
    EXPECT_EQ(zones[1].second.uuid(), kLower);
    EXPECT_EQ(zones[2].first, "a");
    EXPECT_EQ(zones[2].second.state(), "configured");
    EXPECT_FALSE(zones[2].second.hasID());
    EXPECT_THROW(zones[2].second.getID(), NoSuchObject);

    ZoneCoreState core;
    ASSERT_FALSE(ZoneLister().zoneWithName("a", core));
    EXPECT_EQ(core.state(), "installed");
    EXPECT_EQ(core.path(), "/za");
    std::string name;
    ASSERT_FALSE(ZoneLister().zoneWithUUID(kUpper, name, core));
    EXPECT_EQ(name, "beta");
    EXPECT_EQ(core.getID(), 3);
    ASSERT_FALSE(ZoneLister().zoneWithID(0, name, core));
    EXPECT_EQ(name, "global");
    // Global has no index line here, so the kernel supplies its name and id and the state stays
    // empty.
    EXPECT_EQ(core.state(), "");
    EXPECT_TRUE(ZoneLister().zoneWithID(9, name, core));
    EXPECT_TRUE(ZoneLister().zoneWithName("none", core));
    // Left by the lookup of id 0; the failed one for id 9 must not overwrite it.
    EXPECT_EQ(name, "global"); // outputs unchanged
}

// No index is written. Listing and lookup by name fall back on the kernel, but a UUID is found
// through the index alone, so that lookup raises.
TEST_F(Machine, WithoutIndexKernelZonesOnly) {
    Kernel({{0, "global"}, {5, "web"}});
    const auto zones = List();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].first, "web");
    ZoneCoreState core;
    EXPECT_FALSE(ZoneLister().zoneWithName("web", core));
    std::string name;
    EXPECT_THROW(ZoneLister().zoneWithUUID(kLower, name, core), FileIOError);
}

// The file mixes usable and unusable elements: an inherited-pkg-dir without directory and a
// network with an empty physical are dropped, a network without address is kept, and the later of
// two comments wins.
TEST_F(Machine, ConfigurationFile) {
    Write("etc/zones/web.xml",
          "<?xml version=\"1.0\"?>\n<zone name=\"web\" zonepath=\"/zones/web\" "
          "autoboot=\"true\" ip-type=\"exclusive\" bootargs=\" -m  verbose\" brand=\"lx\">\n"
          "<inherited-pkg-dir directory=\"/lib\"/><inherited-pkg-dir/>"
          "<inherited-pkg-dir directory=\"/usr\"/>\n"
          "<network address=\"10.0.0.1\" physical=\"e1000g0\"/><network physical=\"\"/>"
          "<network physical=\"e1000g0\"/>\n"
          "<attr name=\"comment\" value=\"first\"/><attr name=\"comment\" value=\"second\"/>"
          "<mcap physcap=\"1073741824\"/></zone>\n");
    ZoneConfigFile file;
    EXPECT_THROW(file.getBrand(), InspectorInternalError);
    EXPECT_TRUE(file.read("global", ""));
    // The path mismatch refuses a well-formed file, and the getter after it shows that nothing was
    // stored.
    EXPECT_TRUE(file.read("web", "/zones/other"));
    EXPECT_THROW(file.getPath(), InspectorInternalError);
    ASSERT_FALSE(file.read("web", "/zones/web"));
    EXPECT_EQ(file.getPath(), "/zones/web");
    EXPECT_TRUE(file.getAutoboot());
    EXPECT_EQ(file.getIPType(), "exclusive");
    EXPECT_EQ(file.getBootArgs(), (std::vector<std::string>{"-m", "verbose"}));
    EXPECT_EQ(file.getBrand(), "lx");
    EXPECT_EQ(file.getSchedulingClass(), "");
    EXPECT_EQ(file.getInheritedPkgDirs(), (std::vector<std::string>{"/lib", "/usr"}));
    ASSERT_EQ(file.getNetworks().size(), 2u);
    EXPECT_EQ(file.getNetworks()[0].address, "10.0.0.1");
    EXPECT_EQ(file.getNetworks()[1].address, "");
    EXPECT_EQ(file.getComment(), "second");
    EXPECT_EQ(file.getPhysicalMemoryCap(), 1073741824u);
}

// Autoboot "yes" and cap "12x" do not spoil the first file; they count as not set. Each later
// content is then refused on the same object.
TEST_F(Machine, BadConfigurationFilesFailAndKeepWhatWasRead) {
    Write("etc/zones/z.xml", "<zone name=\"z\" autoboot=\"yes\"><mcap physcap=\"12x\"/></zone>");
    ZoneConfigFile file;
    ASSERT_FALSE(file.read("z", ""));
    EXPECT_THROW(file.getAutoboot(), NoSuchObject);
    EXPECT_THROW(file.getComment(), NoSuchObject);
    EXPECT_THROW(file.getPhysicalMemoryCap(), NoSuchObject);
    // Names are compared with case, so Z is not z. The last document refers to an external DTD
    // over the network, which the read does not permit, and its zone is called q, so it is refused
    // by name at the latest.
    const char* bad[] = {
        "<zone name=\"z\"", // not well formed
        "",
        "<other name=\"z\"/>",
        "<zone/>",
        "<zone name=\"Z\"/>",
        "<!DOCTYPE zone SYSTEM \"http://127.0.0.1:9/zone.dtd\"><zone name=\"q\"/>",
    };
    for (const char* content : bad) {
        Write("etc/zones/z.xml", content);
        EXPECT_TRUE(file.read("z", "")) << content;
        // The first file had no zonepath, so an empty path is its content; that
        // InspectorInternalError is not raised shows it is still loaded.
        EXPECT_EQ(file.getPath(), "") << content;
    }
    EXPECT_TRUE(file.read("missing", ""));
}

} // namespace
