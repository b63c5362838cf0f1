// The tests' own X server: it answers its clients with the cookie only, two servers run side by
// side on displays of their own, and the server is gone with the object.
#include "testing/XvfbServer.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryFolder.h"
#include "testing/XDesktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::vector<std::string> WithAuthority(std::vector<std::string> environment,
                                       const std::string& authority) {
    // Earlier entries go first: with two of the same name in an environment, which one a program
    // reads is not certain. The vector is passed by value, so the caller's own stays as it was.
    std::erase_if(environment,
                  [](const std::string& entry) { return entry.starts_with("XAUTHORITY="); });
    environment.push_back("XAUTHORITY=" + authority);
    return environment;
}

TEST(XvfbServer, AnswersItsOwnClientsOnly) {
    const std::string why = Testing::XvfbServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    Testing::TemporaryFolder folder;
    // Kept outside the block, to address the display after its server has ended.
    std::string display;
    {
        Testing::XvfbServer server(folder.Path());
        display = server.Display();
        EXPECT_THAT(display, MatchesRegex(":[0-9]+"));
        const Testing::ProgramRun info = server.Run({ZEL_XDPYINFO_PROGRAM});
        EXPECT_EQ(info.status, 0) << info.errors;
        EXPECT_THAT(info.output, HasSubstr("name of display:    " + display + "\n"));
        EXPECT_THAT(info.output, HasSubstr("dimensions:    1024x768 pixels"));

        // The environment is the one the server gives its clients, except for an authority file
        // that does not exist: a failure here comes from the missing cookie, not from a wrong
        // display.
        const Testing::ProgramRun stranger = Testing::RunCapturing(
            {ZEL_XDPYINFO_PROGRAM}, WithAuthority(server.ClientEnvironment("C"), "/nonexistent"),
            std::chrono::seconds(60));
        EXPECT_NE(stranger.status, 0);

        // Started while the first server still runs, so the two must settle on different displays.
        Testing::TemporaryFolder otherFolder;
        Testing::XvfbServer other(otherFolder.Path());
        EXPECT_NE(other.Display(), display);
        EXPECT_EQ(other.Run({ZEL_XDPYINFO_PROGRAM}).status, 0);
    }
    // Gone with the object: a client of its display finds no server.
    std::vector<std::string> environment = Testing::ServiceEnvironment("C");
    // Set by hand, as there is no server object left to supply a client environment.
    environment.push_back("DISPLAY=" + display);
    const Testing::ProgramRun after =
        Testing::RunCapturing({ZEL_XDPYINFO_PROGRAM}, environment, std::chrono::seconds(60));
    EXPECT_NE(after.status, 0);
}

TEST(XvfbServer, HasTheScreenSizeItIsGiven) {
    const std::string why = Testing::XvfbServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    Testing::TemporaryFolder folder;
    // Differs from the 1024x768 a server has when no size is given, so the match below shows that
    // the argument took effect.
    Testing::XvfbServer server(folder.Path(), {1280, 1024});
    const Testing::ProgramRun info = server.Run({ZEL_XDPYINFO_PROGRAM});
    EXPECT_EQ(info.status, 0) << info.errors;
    EXPECT_THAT(info.output, HasSubstr("dimensions:    1280x1024 pixels"));
    // A width of 0 gives no screen, and the constructor reports it by throwing.
    EXPECT_THROW(Testing::XvfbServer(folder.Path(), {0, 1024}), std::runtime_error);
}

// A font path of one empty font folder leaves the server its built-in fonts alone.
TEST(XvfbServer, AFontPathReplacesTheServersFontFolders) {
    const std::string why = Testing::XvfbServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    // A missing xlsfonts skips the test instead of failing it, as the program is not part of what
    // is tested.
    if (::access("/usr/bin/xlsfonts", X_OK) != 0) GTEST_SKIP() << "xlsfonts is not installed";
    Testing::TemporaryFolder folder;
    const std::string fonts = folder.Child("fonts");
    std::filesystem::create_directories(fonts);
    // The first line of fonts.dir is the number of fonts, here none. The unnamed stream is closed
    // at the end of the statement, so the file is complete before the server starts.
    std::ofstream(fonts + "/fonts.dir") << "0\n";
    // The empty braces keep the default screen size.
    Testing::XvfbServer server(folder.Path(), {}, fonts);
    const Testing::ProgramRun listed = server.Run({"/usr/bin/xlsfonts"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    // MatchesRegex must match the whole name, so a single font from another folder fails the test.
    for (const std::string& name : Testing::NonEmptyLines(listed.output))
        EXPECT_THAT(name, MatchesRegex("-misc-fixed-.*-iso8859-1|6x13|cursor|fixed")) << name;
    // The loop above would pass on an empty list; this asks for one built-in font by its full
    // name.
    EXPECT_THAT(listed.output, HasSubstr("-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-"
                                         "iso8859-1"));
}

} // namespace
