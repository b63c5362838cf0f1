// The transfer outcome: texts of every code, the HTTP overrides, helper texts and copying.
#include "agent/net/http/status/TransportStatus.h"

#include "foundation/io/filelocation/FileLocation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const AutoUString<UTF8>& text) {
    return EncodingCast<std::string>(text.Ref());
}

using Code = TransportStatus::TransportStatusCode;

TEST(TransportStatusTest, DefaultIsUndefined) {
    const TransportStatus status;
    EXPECT_EQ(status.Code(), TransportStatus::StatusUndefined);
    EXPECT_FALSE(status.GetSuccess());
    EXPECT_FALSE(status.Recoverable());
    EXPECT_FALSE(status.HasHttpStatus());
    EXPECT_EQ(Text(status.GetText()), "Undefined error condition.");
}

TEST(TransportStatusTest, TextsOfCodes) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "Success."},
        {5, "Expected a directory listing. The 'location' in the masthead may be a web site."},
        {11, "Transport reports unknown failure"},
        {12, "Transport reports unknown failure"},
        {13, "Unknown Error Condition"},
        {19, "Tarnel could not verify the authenticity of the site content."},
        {25, "General transport failure."},
        {28, "SSL protocol not supported."},
        {29, "Unknown Error Condition"},
        {-1, "Unknown Error Condition"},
    };
    for (const Case& c : cases) {
        const TransportStatus status(static_cast<Code>(c.code));
        EXPECT_EQ(Text(status.TransportStatusCodeAsText()), c.text) << c.code;
        EXPECT_EQ(Text(status.GetText()), c.text) << c.code;
    }
}

TEST(TransportStatusTest, HttpStatusOverridesAndHelperText) {
    struct Case {
        int code;
        unsigned long http;
        const char* helper;
        bool hasHttp;
        const char* text;
    };
    const Case cases[] = {
        {25, 0, "x", false, "General transport failure.\nx"},
        {25, 403, "x", true, "HTTP 403 Error (Forbidden)\nx"},
        {25, 404, "x", true, "General transport failure.\nx"},
        {0, 403, "", true, "HTTP 403 Error (Forbidden)"},
        {0, 304, "", true, "HTTP 304 Error (Cache prevents delivery of new data)"},
        {29, 304, "", true, "HTTP 304 Error (Cache prevents delivery of new data)"},
        {4, 0, " ", false, "User interrupted process.\n "},
        {4, 0, "", false, "User interrupted process."},
    };
    for (const Case& c : cases) {
        const TransportStatus status(static_cast<Code>(c.code), c.http,
                                     EncodingCast<UStringRef<UTF8>>(c.helper));
        EXPECT_EQ(status.HasHttpStatus(), c.hasHttp) << c.text;
        EXPECT_EQ(Text(status.GetText()), c.text);
    }
}

TEST(TransportStatusTest, RecoverableOnlyForFourCodes) {
    for (int code = -2; code <= 31; ++code) {
        const bool expected = code == 0 || code == 10 || code == 17 || code == 18;
        EXPECT_EQ(TransportStatus(static_cast<Code>(code)).Recoverable(), expected) << code;
    }
}

TEST(TransportStatusTest, MakersAndCopies) {
    const FileLocation from(U8("/tmp/a b"));
    const FileLocation to(U8("/tmp/c"));
    const TransportStatus copy = TransportStatus::CopyFailed(from, to);
    EXPECT_EQ(Text(copy.GetText()),
              "Unable to copy file from directory site.\nCopying from /tmp/a b to /tmp/c");
    EXPECT_EQ(TransportStatus::FileNotComplete(to).Code(), TransportStatus::StatusLengthError);
    EXPECT_EQ(Text(MakeUString(TransportStatus::FileNotComplete(to).TransportStatusHelperText())),
              "/tmp/c");
    EXPECT_TRUE(TransportStatus::Success().GetSuccess());
    EXPECT_TRUE(TransportStatus::UserCanceled().GetUserCanceled());
    EXPECT_EQ(TransportStatus::ObjectNotComplete(U8("h")).Code(), 1);
    EXPECT_EQ(TransportStatus::CreateSiteFailed(U8("h")).Code(), 7);
    EXPECT_EQ(TransportStatus::ObjectNotFound(U8("h")).Code(), 10);
    EXPECT_EQ(TransportStatus::OldFileList(U8("h")).Code(), 16);

    TransportStatus original(TransportStatus::StatusGeneralTransportFailure, 403, U8("why"));
    original.SetTransformedUrl(URLPath(U8("https://h/p")));
    const TransportStatus copied(original);
    TransportStatus assigned;
    assigned = original;
    for (const TransportStatus* s : {&copied, static_cast<const TransportStatus*>(&assigned)}) {
        EXPECT_EQ(s->HttpStatus(), 403u);
        EXPECT_TRUE(s->HasHttpStatus());
        EXPECT_EQ(Text(s->GetText()), "HTTP 403 Error (Forbidden)\nwhy");
        EXPECT_EQ(Text(MakeUString(s->TransformedUrl().UText())), "https://h/p");
    }
}

} // namespace
