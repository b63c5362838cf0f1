// Tests of the URL scan: the parts found, missing parts, ports, and part-by-part equality.
#include "foundation/formats/url/URLInfo.h"

#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace URLTestText;

using Part = std::optional<std::string>;
const Part none;

// Every part of a URL as text, or none when its accessor raises.
struct Parts {
    Part scheme, authority, userInfo, host, port, path, query, fragment;
    bool operator==(const Parts&) const = default;
};

template <class Get>
Part Try(Get get) {
    try {
        return get();
    } catch (const InvalidURLInfoUse&) {
        return none;
    }
}

Parts PartsOf(const std::string& text) {
    const URLInfo info(Ref(text));
    return {Try([&] { return Str(info.Scheme()); }),
            Try([&] { return Str(info.Authority()); }),
            Try([&] { return Str(info.UserInfo()); }),
            Try([&] { return Str(info.UHost()); }),
            Try([&] { return std::to_string(info.Port()); }),
            Try([&] { return Str(info.Path()); }),
            Try([&] { return Str(info.Query()); }),
            Try([&] { return Str(info.Fragment()); })};
}

std::ostream& operator<<(std::ostream& out, const Part& part) {
    return out << (part ? "\"" + *part + "\"" : std::string("none"));
}

std::ostream& operator<<(std::ostream& out, const Parts& p) {
    return out << "scheme " << p.scheme << " authority " << p.authority << " userinfo "
               << p.userInfo << " host " << p.host << " port " << p.port << " path " << p.path
               << " query " << p.query << " fragment " << p.fragment;
}

TEST(URLInfoTest, FindsEveryPart) {
    struct Case {
        std::string text;
        Parts parts;
    };
    const Case cases[] = {
        {"s://u:p@h:8080/a/b?q#f", {"s", "u:p@h:8080", "u:p", "h", "8080", "/a/b", "q", "f"}},
        {"s://[::1]:8080/x", {"s", "[::1]:8080", none, "[::1]", "8080", "/x", none, none}},
        {"s://[::1]/", {"s", "[::1]", none, "[::1]", none, "/", none, none}},
        {"s://a@b@c/", {"s", "a@b@c", "a@b", "c", none, "/", none, none}},
        {"s://h:1:2/", {"s", "h:1:2", none, "h:1", "2", "/", none, none}},
        {"s://u:p@h/", {"s", "u:p@h", "u:p", "h", none, "/", none, none}},
        {"s://h:/p", {"s", "h:", none, "h", none, "/p", none, none}},
        {"mailto:a?b#c", {"mailto", none, none, none, none, "a?b", none, "c"}},
        {"//h/p", {none, "h", none, "h", none, "/p", none, none}},
        {"/a/b", {none, none, none, none, none, "/a/b", none, none}},
        {"a/b", {none, none, none, none, none, "a/b", none, none}},
        {"a/b:c", {none, none, none, none, none, "a/b:c", none, none}},
        {"", {none, none, none, none, none, none, none, none}},
        {"x#a#b", {none, none, none, none, none, "x", none, "a#b"}},
        {"x#a?b", {none, none, none, none, none, "x", none, "a?b"}},
        {"x?", {none, none, none, none, none, "x", "", none}},
        {"x#", {none, none, none, none, none, "x", none, ""}},
        {"?q/r:s", {none, none, none, none, none, none, "q/r:s", none}},
        {"file:///etc/x", {"file", "", none, "", none, "/etc/x", none, none}},
        {"s://h", {"s", "h", none, "h", none, none, none, none}},
        {"s://h?q", {"s", "h", none, "h", none, none, "q", none}},
        {"s:/p?q", {"s", none, none, none, none, "/p", "q", none}},
        {"s:", {"s", none, none, none, none, none, none, none}},
        {"s://h/a@b:c", {"s", "h", none, "h", none, "/a@b:c", none, none}},
        {"s://h?a@b", {"s", "h", none, "h", none, none, "a@b", none}},
        {"s://[v1.x:y]:9/", {"s", "[v1.x:y]:9", none, "[v1.x:y]", "9", "/", none, none}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartsOf(c.text), c.parts) << c.text;
}

TEST(URLInfoTest, PresenceTests) {
    const URLInfo opaque(U8("mailto:a?b#c"));
    EXPECT_TRUE(opaque.IsOpaque());
    EXPECT_TRUE(opaque.HasRelativePath());
    EXPECT_EQ(Str(opaque.SchemeSpecificPart()), "a?b");
    EXPECT_FALSE(URLInfo(U8("s:/a")).IsOpaque());
    EXPECT_FALSE(URLInfo(U8("s://h")).HasPath());
    EXPECT_TRUE(URLInfo(U8("s://h/")).HasPath());
    EXPECT_FALSE(URLInfo(U8("s://h/")).HasRelativePath());
    EXPECT_FALSE(URLInfo(U8("")).HasPath());
    EXPECT_TRUE(URLInfo(U8("s://[::1]/")).HasBracketedHost());
    EXPECT_EQ(Str(URLInfo(U8("s://[::1]/")).UnbracketedHost()), "::1");
    EXPECT_FALSE(URLInfo(U8("s://[/")).HasBracketedHost());
    EXPECT_EQ(Str(URLInfo(U8("s://[/")).UnbracketedHost()), "[");
    EXPECT_EQ(Str(URLInfo(U8("s://h/p?q#f")).UTextWithoutFragment()), "s://h/p?q");
    EXPECT_EQ(Str(URLInfo(U8("s://h/p")).UTextWithoutFragment()), "s://h/p");
    const std::string text = "s://h/p";
    const URLInfo info(Ref(text));
    EXPECT_EQ(info.EndOfAuthority(), reinterpret_cast<const std::uint8_t*>(text.data()) + 5);
}

TEST(URLInfoTest, PortsAreStrictDecimalNumerals) {
    EXPECT_EQ(URLInfo(U8("s://h:99999/")).Port(), 99999U);
    EXPECT_EQ(URLInfo(U8("s://h:080/")).Port(), 80U);
    EXPECT_EQ(URLInfo(U8("s://h:4294967295/")).Port(), 4294967295U);
    for (const char* bad : {"s://h:x/p", "s://h:4294967296/", "s://h:-1/", "s://h:+1/", "s://h: 1/",
                            "s://[::1]:1x"}) {
        const URLInfo info(EncodingCast<UStringRef<UTF8>>(bad));
        EXPECT_TRUE(info.HasPort()) << bad;
        EXPECT_THROW(info.Port(), InvalidPortNumber) << bad;
    }
    EXPECT_THROW(URLInfo(U8("s://h/")).Port(), NoPortError);
}

TEST(URLInfoTest, MissingPartsRaiseTheirErrorWithItsMessage) {
    const URLInfo info(U8("a"));
    const auto message = [](auto call) {
        try {
            call();
        } catch (const InvalidURLInfoUse& e) {
            return Str(e.uwhat());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { info.Scheme(); }), "URLInfo: Attempt to use missing Scheme.");
    EXPECT_EQ(message([&] { info.SchemeSpecificPart(); }),
              "URLInfo: Attempt to use missing Scheme.");
    EXPECT_EQ(message([&] { info.Authority(); }), "URLInfo: Attempt to use missing Authority.");
    EXPECT_EQ(message([&] { info.EndOfAuthority(); }),
              "URLInfo: Attempt to use missing Authority.");
    EXPECT_EQ(message([&] { info.UserInfo(); }), "URLInfo: Attempt to use missing UserInfo.");
    EXPECT_EQ(message([&] { info.UHost(); }), "URLInfo: Attempt to use missing Host.");
    EXPECT_EQ(message([&] { info.UnbracketedHost(); }), "URLInfo: Attempt to use missing Host.");
    EXPECT_EQ(message([&] { info.Port(); }), "URLInfo: Attempt to use missing Port.");
    EXPECT_EQ(message([&] { info.Query(); }), "URLInfo: Attempt to use missing Query.");
    EXPECT_EQ(message([&] { info.Fragment(); }), "URLInfo: Attempt to use missing Fragment.");
    EXPECT_EQ(message([&] { URLInfo(U8("s://h")).Path(); }),
              "URLInfo: Attempt to use missing Path.");
    EXPECT_EQ(message([&] { URLInfo(U8("s://h:z")).Port(); }), "URLInfo: Invalid port number.");
    // The view stays usable.
    EXPECT_EQ(Str(info.Path()), "a");
}

TEST(URLInfoTest, ByteInputMustBeAscii) {
    EXPECT_THROW(URLInfo(ConstData("s://h/\x80")), URLInfoNonAscii);
    EXPECT_EQ(Str(URLInfo(ConstData("s://h/p")).Path()), "/p");
    EXPECT_EQ(Str(URLInfo(U8("s://h/\xc3\xa9")).Path()), "/\xc3\xa9");
}

TEST(URLInfoTest, EqualityComparesPartsDecoded) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"s://h/%41", "s://h/A", true},
        {"s://%68/", "s://h/", true},
        {"s://h/a%2Fb", "s://h/a/b", false}, // one path component against two
        {"s://h/?a%2Fb", "s://h/?a/b", true},
        {"s://h", "s://h:80", false},
        {"s://h", "s://H", false},
        {"HTTP://h/", "http://h/", false},
        {"s://h", "s://h/", false},
        {"s://h/p?", "s://h/p", false},
        {"s://h/p#", "s://h/p", false},
        {"s://h/p#%41", "s://h/p#A", true},
        {"mailto:a%40b", "mailto:a@b", true},
        {"mailto:a", "mailto:/a", false},
        {"mailto:a#x", "mailto:a#y", false},
        {"mailto:a#%41", "mailto:a#A", true},
        {"mailto:a#", "mailto:a", false},
        {"//h/p", "//h/p", true},
        {"a", "b", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLInfo(Ref(c.a)) == URLInfo(Ref(c.b)), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(URLInfo(Ref(c.b)) == URLInfo(Ref(c.a)), c.equal) << c.b << " " << c.a;
    }
}

} // namespace
