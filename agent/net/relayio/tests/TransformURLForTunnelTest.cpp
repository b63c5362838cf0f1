// The tunnel rewrite of plain-HTTP URLs that name the entry port.
#include "agent/net/relayio/TransformURLForTunnel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TransformURLForTunnelTest, Table) {
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h:8080/p/q?x=1#f", "https://h:8443/p/q?x=1#f"},
        {"HTTP://h:8080/p", "https://h:8443/p"},
        {"http://u:pw@h:8080", "https://u:pw@h:8443"},
        {"http://[::1]:8080/p", "https://[::1]:8443/p"},
        {"http://h:08080/p", "https://h:8443/p"},
        {"http://h/p", "http://h/p"},
        {"https://h:8080/p", "https://h:8080/p"},
        {"http://h:80/p", "http://h:80/p"},
        {"http://h:99999999999/p", "http://h:99999999999/p"},
        {"/relative:8080", "/relative:8080"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const URL out =
            TransformURLForTunnel(URL(EncodingCast<UStringRef<UTF8>>(c.url)), 8080, 8443);
        EXPECT_EQ(EncodingCast<std::string>(out.UText()), c.expected) << c.url;
    }
}

} // namespace
