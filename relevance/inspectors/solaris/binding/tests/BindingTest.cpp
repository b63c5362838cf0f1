// Run-time binding: the frame over real and missing libraries and symbols, libxml2 found,
// missing or incomplete, and the zone calls before and after our zone library is loaded, over
// this machine's one zone and over a kernel table of the test's own.
#include "relevance/inspectors/solaris/binding/LibXML2API.h"
#include "relevance/inspectors/solaris/binding/UNIXDynamicLib.h"
#include "relevance/inspectors/solaris/binding/ZoneAPI.h"

#include "platform/root/UnixPlatformRoot.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

std::string MessageOf(const InspectorDefinedError& error) {
    const ConstData message = error.Message();
    return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
}

class TestLib : public UNIXDynamicLib {
public:
    TestLib(std::vector<std::string> paths, std::vector<std::pair<std::string, int>> symbols)
        : paths_(std::move(paths)), symbols_(std::move(symbols)) {}
    ~TestLib() override = default;
    int calls = 0;

protected:
    int specifyOpenMode() override { return RTLD_LAZY; }
    void specifyLibPaths() override {
        ++calls;
        for (const std::string& path : paths_)
            libPaths.push_back(path);
    }
    void specifySymNames() override {
        for (const auto& [name, required] : symbols_)
            nextSymName(name.c_str(), required);
    }

private:
    std::vector<std::string> paths_;
    std::vector<std::pair<std::string, int>> symbols_;
};

TEST(UNIXDynamicLib, OpenErrorWhenNoPathOpens) {
    TestLib lib({"/nonexistent/a.so", "/nonexistent/b.so"}, {{"cos", 0}});
    EXPECT_THROW(lib.foundSym(0), UNIXDynamicLib::Uninitialized);
    EXPECT_THROW(lib.open(), UNIXDynamicLib::OpenError);
    EXPECT_FALSE(lib.isOpen());
    // A later open starts again from the beginning.
    EXPECT_THROW(lib.open(), UNIXDynamicLib::OpenError);
    EXPECT_EQ(lib.calls, 2);
}

TEST(UNIXDynamicLib, FirstPathThatOpensIsBound) {
    TestLib lib({"/nonexistent/a.so", "libm.so.6"}, {{"cos", 0}, {"no_such_symbol_zq", 1}});
    lib.open();
    ASSERT_TRUE(lib.isOpen());
    EXPECT_TRUE(lib.foundSym(0));
    EXPECT_NE(lib.getSym(0), nullptr);
    EXPECT_FALSE(lib.foundSym(1));
    EXPECT_THROW(lib.getSym(1), UNIXDynamicLib::SymNotFound);
    EXPECT_THROW(lib.foundSym(2), UNIXDynamicLib::Invalid);
    EXPECT_THROW(lib.foundSym(-1), UNIXDynamicLib::Invalid);
    lib.open();
    EXPECT_EQ(lib.calls, 1);
    lib.close(1);
    EXPECT_FALSE(lib.isOpen());
    EXPECT_THROW(lib.getSym(0), UNIXDynamicLib::Uninitialized);
}

TEST(UNIXDynamicLib, MissingRequiredSymbolLeavesItUnbound) {
    TestLib lib({"libm.so.6"}, {{"cos", 0}, {"no_such_symbol_zq", 0}, {"sin", 0}});
    try {
        lib.open();
        FAIL() << "bound";
    } catch (const UNIXDynamicLib::SymError& error) {
        EXPECT_EQ(error.name, "no_such_symbol_zq");
    }
    EXPECT_FALSE(lib.isOpen());
}

TEST(UNIXDynamicLib, NoPathsOpensTheProgramItself) {
    TestLib lib({}, {{"getpid", 0}});
    lib.open();
    EXPECT_EQ(lib.getSym(0), ::dlsym(RTLD_DEFAULT, "getpid"));
}

TEST(LibXML2API, MissingIncompleteAndFound) {
    LibXML2API::CloseForTesting();
    LibXML2API::SetPathsForTesting({"/nonexistent/libxml2.so"});
    try {
        LibXML2API::the();
        FAIL() << "bound";
    } catch (const LibXML2APIOpenError& error) {
        EXPECT_EQ(MessageOf(error), "Can not open libxml2 library");
    }
    LibXML2API::SetPathsForTesting({Testing::BuildPath(ZEL_TEST_XML_WITHOUT_GETPROP)});
    try {
        LibXML2API::the();
        FAIL() << "bound";
    } catch (const LibXML2APISymError& error) {
        EXPECT_EQ(MessageOf(error), "Symbol(s) missing from libxml2 library");
    }
    // Closed again: the library is no longer loaded.
    EXPECT_EQ(
        ::dlopen(Testing::BuildPath(ZEL_TEST_XML_WITHOUT_GETPROP).c_str(), RTLD_LAZY | RTLD_NOLOAD),
        nullptr);

    // Installed while running: the next use binds.
    LibXML2API::SetPathsForTesting({});
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("z.xml", "<zone name=\"z\" brand=\"native\"/>");
    const LibXML2API& api = LibXML2API::the();
    const LibXML2API::XMLDoc document = api.doXMLReadFile(path.c_str(), nullptr, 0);
    ASSERT_NE(document.get(), nullptr);
    std::string value;
    EXPECT_TRUE(api.getProp(api.docGetRootElement(document.get()), "brand", value));
    EXPECT_EQ(value, "native");
    EXPECT_FALSE(api.getProp(api.docGetRootElement(document.get()), "autoboot", value));
    EXPECT_EQ(api.doXMLReadFile("/nonexistent.xml", nullptr, 0).get(), nullptr);
}

// One zone a line: id, name, raw status, init pid, boot args, brand, memory cap, class, flags.
std::string Line(long id, const std::string& name, int raw, const std::string& bootargs = "") {
    return std::to_string(id) + "\t" + name + "\t" + std::to_string(raw) + "\t1\t" + bootargs +
           "\tnative\t\t\t\n";
}

TEST(ZoneAPI, BoundOnceOurLibraryIsLoaded) {
    try {
        ZoneAPI::the();
        FAIL() << "bound without the zone library";
    } catch (const ZoneAPISymError& error) {
        EXPECT_EQ(MessageOf(error), "Symbol(s) missing from Solaris zone library");
    }
    ASSERT_NE(::dlopen(Testing::BuildPath(ZEL_ZONE_CALLS_LIBRARY).c_str(), RTLD_NOW | RTLD_GLOBAL),
              nullptr)
        << ::dlerror();
    const ZoneAPI& api = ZoneAPI::the();

    // This machine: one global zone, running.
    ZoneAPI::ForgetNumberingForTesting();
    EXPECT_EQ(api.zone_list(), std::vector<long>{0});
    EXPECT_EQ(api.getzonenamebyid(0), "global");
    EXPECT_EQ(api.getzoneidbyname("global"), 0);
    EXPECT_EQ(api.getZoneAttrStatusWorkaround(0), ZoneAPI::running);
    std::int32_t pid = 0;
    api.getZoneAttrFixedSize(0, ZoneAPI::initPidAttr, &pid, sizeof pid);
    EXPECT_EQ(pid, 1);
    EXPECT_THROW(api.getzonenamebyid(5), NoSuchObject);
    EXPECT_THROW(api.getzoneidbyname("other"), NoSuchObject);
    EXPECT_THROW(api.getZoneAttrStatusWorkaround(5), NoSuchObject);
    EXPECT_THROW(api.getZoneAttrString(5, ZoneAPI::bootargsAttr), NoSuchObject);

    // A kernel of many zones, one with long boot arguments.
    Testing::TemporaryFolder root;
    Testing::ScopedEnvironment rootVariable(UnixPlatform::platformRootVariable, root.Path());
    std::filesystem::create_directories(root.Child("proc"));
    const std::string longText(5000, 'x');
    std::string table = Line(0, "global", 4) + Line(1, "long", 4, longText + " -m\vverbose ");
    for (long id = 2; id < 1100; ++id)
        table += Line(id, "z" + std::to_string(id), id % 10);
    root.WriteFile("proc/zones", table);
    EXPECT_EQ(api.zone_list().size(), 1100u);
    EXPECT_EQ(api.zone_list().back(), 1099);
    EXPECT_TRUE(api.getZoneAttrString(1, ZoneAPI::bootargsAttr) == longText + " -m\vverbose ");
    EXPECT_TRUE(api.getZoneBootargs(1) == (std::vector<std::string>{longText, "-m", "verbose"}));
    EXPECT_TRUE(api.getZoneBootargs(2).empty());
}

struct StatusCase {
    int globalRaw;
    int raw;
    const char* text; // nullptr: CanNotInterpretZoneStatus
};

TEST(ZoneAPI, StatusInEitherNumbering) {
    ASSERT_NE(::dlopen(Testing::BuildPath(ZEL_ZONE_CALLS_LIBRARY).c_str(), RTLD_NOW | RTLD_GLOBAL),
              nullptr);
    const StatusCase cases[] = {
        {3, 3, "running"}, {3, 1, "ready"},  {3, 0, "uninitialized"}, {3, 8, "dead"},
        {3, 9, nullptr},   {3, 10, nullptr}, {4, 1, "initialized"},   {4, 4, "running"},
        {4, 9, "dead"},    {4, 10, nullptr}, {5, 4, nullptr},         {-1, 0, nullptr},
    };
    for (const StatusCase& c : cases) {
        Testing::TemporaryFolder root;
        Testing::ScopedEnvironment rootVariable(UnixPlatform::platformRootVariable, root.Path());
        std::filesystem::create_directories(root.Child("proc"));
        root.WriteFile("proc/zones", Line(0, "global", c.globalRaw) + Line(7, "z", c.raw));
        ZoneAPI::ForgetNumberingForTesting();
        if (c.text == nullptr) {
            EXPECT_THROW(ZoneAPI::the().getZoneAttrStatusWorkaround(7), CanNotInterpretZoneStatus)
                << c.globalRaw << " " << c.raw;
        } else {
            EXPECT_STREQ(ZoneAPI::StatusText(ZoneAPI::the().getZoneAttrStatusWorkaround(7)), c.text)
                << c.globalRaw << " " << c.raw;
        }
    }
    const CanNotInterpretZoneStatus error;
    EXPECT_EQ(MessageOf(error), "Can not interpret Solaris zone status value");
}

} // namespace
