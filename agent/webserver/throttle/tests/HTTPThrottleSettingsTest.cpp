// The throttle request headers: each header's reading, the group of the peer's own address, and
// what PutThrottleHeaders writes.
#include "agent/webserver/throttle/HTTPThrottleSettings.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HTTPHeaders One(const char* name, const char* value) {
    HTTPHeaders headers;
    headers.Add(StdToUTF8Ref(name), StdToUTF8Ref(value));
    return headers;
}

struct Writer : HTTPRequestReceiver {
    struct Value : DataReceiver {
        std::string* into = nullptr;
        void Start() override {}
        void Receive(ConstData bytes) override {
            into->append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
        }
        void ReceiveEnd() override {}
        using DataReceiver::Receive;
    };
    DataReceiver& StartField(const UStringRef<UTF8>& name) override {
        text += UTF8ToStd(name) + ": ";
        value.into = &text;
        return value;
    }
    void EndField() override { text += "\n"; }
    std::string text;
    Value value;
};

const IPAddressUnified cPeer(192, 0, 2, 7);

TEST(HTTPThrottleSettingsTest, EachHeaderRead) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active());
        EXPECT_EQ(LoadThrottleSettings(HTTPHeaders(), cPeer), HTTPThrottleSettings());
        const struct {
            const char* name;
            const char* value;
            HTTPThrottleSettings expected;
        } cases[] = {
            {"x-zel-download-bytespersecond", "1024", {1024, U8(""), {}}},
            {"X-ZEL-Download-BytesPerSecond", "7", {7, U8(""), {}}},
            {"x-zel-download-bytespersecond", "1024k", {}},
            {"x-zel-download-bytespersecond", "+5", {}},
            {"x-zel-download-bytespersecond", "-5", {}},
            {"x-zel-download-bytespersecond", "", {}},
            {"x-zel-download-bytespersecond",
             "18446744073709551615",
             {18446744073709551615ull, U8(""), {}}},
            {"x-zel-download-bytespersecond", "18446744073709551616", {}},
            {"x-zel-download-throttlegroup", "IPAddress", {0, U8("192.0.2.7"), {}}},
            {"x-zel-download-throttlegroup", "ipaddresses", {0, U8("ipaddresses"), {}}},
            {"x-zel-download-throttlegroup", "Lab", {0, U8("Lab"), {}}},
            {"x-zel-dynamic-enabled", "2", {0, U8(""), {true, 0, 0, 0}}},
            {"x-zel-dynamic-enabled", "yes", {}},
            {"x-zel-dynamic-enabled", "0", {}},
            {"x-zel-dynamic-maxbytespersecond", "9", {0, U8(""), {false, 9, 0, 0}}},
            {"x-zel-dynamic-minbytespersecond", "8", {0, U8(""), {false, 0, 8, 0}}},
            {"x-zel-dynamic-percentage", "250", {0, U8(""), {false, 0, 0, 100}}},
            {"x-zel-dynamic-percentage", "100", {0, U8(""), {false, 0, 0, 100}}},
            {"x-zel-dynamic-percentage", "99", {0, U8(""), {false, 0, 0, 99}}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(LoadThrottleSettings(One(c.name, c.value), cPeer), c.expected)
                << c.name << ": " << c.value;
    }
}

TEST(HTTPThrottleSettingsTest, TheGroupOfAnIPv6Peer) {
    const IPAddressUnified peer = UTextToIPAddress(U8("2001:db8:0:0:0:0:0:1"));
    EXPECT_EQ(ThrottleGroupHeader(One("x-zel-download-throttlegroup", "ipADDRESS"), peer),
              "2001:db8::1");
}

TEST(HTTPThrottleSettingsTest, WhatIsWritten) {
    Writer none;
    PutThrottleHeaders(none, HTTPThrottleSettings());
    PutThrottleHeaders(none, HTTPThrottleSettings(0, U8("lab"), {}));
    EXPECT_EQ(none.text, "");

    Writer all;
    PutThrottleHeaders(all, HTTPThrottleSettings(2048, U8("lab"), {true, 0, 10, 50}));
    EXPECT_EQ(all.text, "x-zel-download-bytespersecond: 2048\n"
                        "x-zel-download-throttlegroup: lab\n"
                        "x-zel-dynamic-enabled: 1\n"
                        "x-zel-dynamic-maxbytespersecond: 0\n"
                        "x-zel-dynamic-minbytespersecond: 10\n"
                        "x-zel-dynamic-percentage: 50\n");

    // What is written reads back.
    Writer back;
    const HTTPThrottleSettings settings(99, U8("g"), {true, 5, 4, 3});
    PutThrottleHeaders(back, settings);
    EXPECT_EQ(LoadThrottleSettings(HTTPHeaders(StdToUTF8Ref(back.text)), cPeer), settings);
}

} // namespace
