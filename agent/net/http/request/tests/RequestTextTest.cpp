// Request heads in every form: one table for the whole-text form, one for the receiver form.
#include "agent/net/http/request/RequestText.h"
#include "agent/net/http/request/HttpMethod.h"

#include "foundation/text/messages/MessageReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}
UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

struct HeadCase {
    const char* what;
    enumHttpMethod method;
    std::uint16_t port;
    bool tls;
    bool proxy;
    bool connect;
    const char* authorization;
    const char* proxyAuthorization;
    std::uint64_t length;
    const char* head;
};

TEST(RequestTextTest, WholeHeads) {
    const HeadCase cases[] = {
        {"direct GET", GET, 80, false, false, false, "", "", 0,
         "GET /p HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"},
        {"HTTPS to 443", GET, 443, true, false, false, "", "", 0,
         "GET /p HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"},
        {"HTTPS to 80", GET, 80, true, false, false, "", "", 0,
         "GET /p HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: h:80\r\nAccept: */*\r\n"},
        {"HTTPS to 80 through a proxy", GET, 80, true, true, false, "", "", 0,
         "GET https://h:80/p HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h:80\r\n"
         "Accept: */*\r\n"},
        {"CONNECT to 443", GET, 443, true, true, true, "", "", 0,
         "CONNECT h:443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"},
        {"CONNECT with POST", POST, 443, true, true, true, "", "", 7,
         "POST https://h/p HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 7\r\n"
         "Host: h\r\nAccept: */*\r\n"},
        {"PUT of 0 bytes", PUT, 80, false, false, false, "", "", 0,
         "PUT /p HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\nHost: h\r\n"
         "Accept: */*\r\n"},
        {"large POST", POST, 8080, false, false, false, "", "", 5000000000ull,
         "POST /p HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 5000000000\r\n"
         "Host: h:8080\r\nAccept: */*\r\n"},
        {"both authorizations", GET, 80, false, true, false, "Basic a", "Basic b", 0,
         "GET http://h/p HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"
         "Authorization: Basic a\r\nProxy-Authorization: Basic b\r\n"},
        {"unknown method", static_cast<enumHttpMethod>(3), 80, false, false, false, "", "", 0,
         "/p HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"},
    };
    for (const HeadCase& c : cases) {
        const AutoUString<UTF8> head =
            prepareRequestCommand(c.method, U8("h"), c.port, URLPath(U8("/p")), c.tls, c.proxy,
                                  c.connect, EncodingCast<UStringRef<UTF8>>(c.authorization),
                                  EncodingCast<UStringRef<UTF8>>(c.proxyAuthorization), c.length);
        EXPECT_EQ(Text(head.Ref()), c.head) << c.what;
    }
}

// Records the fields put into it as "Name=value".
class FieldList : public MessageReceiver {
public:
    std::vector<std::string> fields;

    void Start(std::uint64_t) override {}
    DataReceiver& StartField(std::uint64_t, ConstData name) override {
        fields.push_back(std::string(name.begin(), name.end()) + "=");
        return value_;
    }
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t) override { throw std::logic_error("no body"); }
    void ReceiveEnd(std::uint64_t) override {}

private:
    class Value : public DataReceiver {
    public:
        explicit Value(FieldList& owner) : owner_(owner) {}
        void Start() override {}
        void Receive(ConstData bytes) override {
            owner_.fields.back().append(bytes.begin(), bytes.end());
        }
        void ReceiveEnd() override {}
        using DataReceiver::Receive;

    private:
        FieldList& owner_;
    };
    Value value_{*this};
};

TEST(RequestTextTest, ReceiverForm) {
    struct Case {
        const char* what;
        bool post;
        std::uint16_t port;
        bool tls;
        bool proxy;
        bool connect;
        const char* authorization;
        const char* line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"direct GET",
         false,
         80,
         false,
         false,
         false,
         "",
         "GET /p HTTP/1.0\r\n",
         {"Connection=Keep-Alive", "Host=h", "Accept=*/*"}},
        {"to 8080 through a proxy",
         false,
         8080,
         false,
         true,
         false,
         "",
         "GET http://h:8080/p HTTP/1.0\r\n",
         {"Proxy-Connection=Keep-Alive", "Host=h", "Accept=*/*"}},
        {"CONNECT",
         false,
         443,
         true,
         true,
         true,
         "",
         "CONNECT h:443 HTTP/1.0\r\n",
         {"Proxy-Connection=Keep-Alive", "Host=h", "Accept=*/*"}},
        {"CONNECT with POST",
         true,
         443,
         true,
         true,
         true,
         "Basic a",
         "POST https://h/p HTTP/1.0\r\n",
         {"Proxy-Connection=Keep-Alive", "Content-Length=12", "Host=h", "Accept=*/*",
          "Authorization=Basic a"}},
    };
    for (const Case& c : cases) {
        FieldList receiver;
        const AutoUString<UTF8> line = prepareRequestCommandWithReceiver(
            c.post, U8("h"), c.port, URLPath(U8("/p")), c.tls, c.proxy, c.connect,
            EncodingCast<UStringRef<UTF8>>(c.authorization), U8(""), 12, receiver);
        EXPECT_EQ(Text(line.Ref()), c.line) << c.what;
        EXPECT_EQ(receiver.fields, c.fields) << c.what;
    }
}

TEST(RequestTextTest, ReceiverFormCutsLongLinesAt8192Bytes) {
    const std::string path = "/" + std::string(10000, 'a');
    FieldList receiver;
    const AutoUString<UTF8> line = prepareRequestCommandWithReceiver(
        false, U8("h"), 80, URLPath(View(path)), false, false, false, U8(""), U8(""), 0, receiver);
    EXPECT_EQ(line.SizeInUnits(), 8192u);
    EXPECT_EQ(Text(line.Ref()), "GET " + path.substr(0, 8188));
}

TEST(RequestTextTest, MethodWords) {
    EXPECT_EQ(Text(getHttpMethod(false, GET)), "GET");
    EXPECT_EQ(Text(getHttpMethod(false, POST)), "POST");
    EXPECT_EQ(Text(getHttpMethod(false, PUT)), "PUT");
    EXPECT_TRUE(getHttpMethod(false, static_cast<enumHttpMethod>(3)).IsEmpty());
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(Text(getHttpMethod(true, static_cast<enumHttpMethod>(m))), "CONNECT");
}

} // namespace
