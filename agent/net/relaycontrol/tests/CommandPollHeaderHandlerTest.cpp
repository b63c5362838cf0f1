// CommandPollHeaderHandler: the site-version headers in one table (each line read in the C and
// the C.UTF-8 locale), several headers and repeated names in one text, the three command values,
// and the head as the request engine passes it (lower case) followed by the body.
#include "agent/net/relaycontrol/CommandPollHeaderHandler.h"

#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/response/ResponseReading.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Recorded {
    std::string site;
    std::uint32_t version;
    bool multiVersion;
    bool operator==(const Recorded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Recorded& r) {
    return out << "(" << r.site << ", " << r.version << ", " << r.multiVersion << ")";
}

std::vector<Recorded> Read(const std::list<GatherCommand>& commands) {
    std::vector<Recorded> out;
    for (const GatherCommand& command : commands)
        out.push_back(
            {EncodingCast<std::string>(command.site.Ref()), command.version, command.multiVersion});
    return out;
}

struct Case {
    std::string line;
    std::vector<Recorded> recorded;
    bool flagSet;
};

const std::string sv = "x-zel-command-siteversion";
const std::string ha = "x-zel-command-hasiteversion";

const Case cases[] = {
    {sv + ": MySite 42", {{"MySite", 42, false}}, false},
    {ha + ": MySite 1 42", {{"MySite", 42, true}}, true},
    {ha + ": MySite 0 42", {{"MySite", 42, false}}, true},
    {ha + ": MySite 2 42", {}, false},
    {ha + ": MySite 1\t \t42 \t", {{"MySite", 42, true}}, true},
    {ha + ": 1 42", {{"", 42, true}}, true},
    {ha + ": MySite 42", {}, false},
    {ha + ": 42", {}, false},
    {sv + ": MySite 0", {}, false},
    {sv + ": MySite", {}, false},
    {sv + ": MySite 4294967296", {}, false},
    {sv + ": MySite 4294967295", {{"MySite", 4294967295u, false}}, false},
    {sv + ": MySite 0000000000000000000000042", {{"MySite", 42, false}}, false},
    // Too large however the digits would wrap a 64-bit sum.
    {sv + ": MySite 18446744073709551658", {}, false},
    {sv + ": MySite 100000000000000000000000000000042", {}, false},
    {sv + ": MySite  42", {{"MySite ", 42, false}}, false},
    {sv + ": 42", {{"", 2, false}}, false},
    {sv + ":42", {{"", 2, false}}, false},
    {sv + ": 0", {}, false},
    {sv + ":", {}, false},
    {sv, {}, false},
    {"X-ZEL-COMMAND-SITEVERSION: MySite 42", {}, false},
    {sv + ": MySite 42\r\n", {{"MySite", 42, false}}, false},
    {sv + ": MySite 42\r7", {{"MySite", 42, false}}, false},
    {sv + ": MySite 4\0"
          "2",
     {{"MySite", 4, false}},
     false},
    {sv + ": http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite 7",
     {{"http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite", 7, false}},
     false},
    {sv + ": Sit\xc3\xa9 \xc3\xa9 9", {{"Sit\xc3\xa9 \xc3\xa9", 9, false}}, false},
    {sv + ": \xff\xfe 9", {{"\xff\xfe", 9, false}}, false},
    {"x-zel-command-register: 12\r\nx-other: 1\r\n", {}, false},
    // Anywhere in the text, not only at a line's start.
    {"x-junk " + sv + ": In 3", {{"In", 3, false}}, false},
};

TEST(CommandPollHeaderHandlerTest, SiteVersionTableInEitherLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        for (const Case& c : cases) {
            std::list<GatherCommand> commands;
            CommandPollHeaderHandler handler(commands);
            handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(c.line));
            EXPECT_EQ(Read(commands), c.recorded) << locale << " [" << c.line << "]";
            EXPECT_EQ(handler.HasSiteVersionSeen(), c.flagSet) << locale << " [" << c.line << "]";
        }
    }
}

TEST(CommandPollHeaderHandlerTest, EveryHeaderOfATextPlainOnesFirst) {
    const std::string text = ha + ": Multi 1 9\r\n" + sv + ": A 1\r\n" + sv + ": B 2\r\n" + ha +
                             ": Bad 7 3\r\n" + sv + ": A 5\r\n";
    std::list<GatherCommand> commands;
    CommandPollHeaderHandler handler(commands);
    handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(text));
    const std::vector<Recorded> expected = {
        {"A", 1, false}, {"B", 2, false}, {"A", 5, false}, {"Multi", 9, true}};
    EXPECT_EQ(Read(commands), expected);
    EXPECT_TRUE(handler.HasSiteVersionSeen());
}

// A name inside a value is not read again: the search goes on from where the value was read.
TEST(CommandPollHeaderHandlerTest, ANameInsideAValueIsPartOfItsSite) {
    std::list<GatherCommand> commands;
    CommandPollHeaderHandler handler(commands);
    handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(sv + ": " + sv + ": A 5"));
    const std::vector<Recorded> expected = {{sv + ": A", 5, false}};
    EXPECT_EQ(Read(commands), expected);
}

TEST(CommandPollHeaderHandlerTest, TheThreeCommandValues) {
    std::list<GatherCommand> commands;
    CommandPollHeaderHandler handler(commands);
    handler.ProcessResponseHeader(U8("x-zel-command-register: 13\r\n"
                                     "x-zel-command-forcerefresh: 7 3\r\n"
                                     "x-zel-command-resendreport: 5 1 2\r\n"));
    EXPECT_EQ(EncodingCast<std::string>(handler.RegisterCommand().Ref()), "13");
    EXPECT_EQ(EncodingCast<std::string>(handler.ForceRefreshCommand().Ref()), "7 3");
    EXPECT_EQ(EncodingCast<std::string>(handler.ResendCommand().Ref()), "5 1 2");
    EXPECT_TRUE(commands.empty());
    CopiedUString<UTF8> lines;
    handler.ProcessRequestHeader(lines);
    EXPECT_NE(EncodingCast<std::string>(lines.Ref()).find("User-Agent: (Tarnel ZELClient "),
              std::string::npos);
}

// The request engine gives the handler the head in lower case; the poll then gives it the body,
// whose text keeps its case. A command sent in both is recorded from each.
TEST(CommandPollHeaderHandlerTest, TheLowerCasedHeadThenTheBody) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        std::list<GatherCommand> commands;
        CommandPollHeaderHandler handler(commands);
        std::string head = "HTTP/1.0 200 OK\r\nX-ZEL-Command-SiteVersion: MySite 42\r\n"
                           "X-ZEL-Command-ForceRefresh: 7 3\r\nContent-Length: 64\r\n\r\n";
        HttpRequestInfoWorker worker;
        char* rest = nullptr;
        int restLength = 0;
        char last = 0;
        int status = 0;
        unsigned long long length = 0;
        bool hasLength = false, chunked = false, keepAlive = false;
        CopiedUString<UTF8> server, proxy, location;
        ASSERT_EQ(CheckHeaders(&worker, head.data(), static_cast<int>(head.size()), &rest,
                               &restLength, &last, &status, &length, &hasLength, handler, &server,
                               &proxy, &location, chunked, keepAlive),
                  1);
        handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(sv + ": MySite 43\n"));
        const std::vector<Recorded> expected = {{"mysite", 42, false}, {"MySite", 43, false}};
        EXPECT_EQ(Read(commands), expected) << locale;
        EXPECT_EQ(EncodingCast<std::string>(handler.ForceRefreshCommand().Ref()), "7 3");
        EXPECT_EQ(handler.httpStatus, 200);
    }
}

} // namespace
