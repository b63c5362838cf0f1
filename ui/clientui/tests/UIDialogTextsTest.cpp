// The small windows' texts: the preview and confirmation of an offered action (and nothing of
// another when the ID is gone), a message window's title and body, and when it closes by itself.
#include "ui/clientui/UIDialogTexts.h"

#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatOverrideSet.h"
#include "testing/ScopedLocale.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ClientUITesting;

namespace {

const std::vector<ActionRequest> cOffered = {
    MakeAction({.id = 1,
                .title = "T1",
                .preActionMessage = std::string("Close the editor."),
                .preview = std::string("run one")}),
    MakeAction({.id = 2, .title = "T2"}),
    MakeAction({.id = 1, .title = "T1 again", .preview = std::string("run other")}),
};

TEST(UIDialogTextsTest, PreviewAndConfirmationComeFromTheFirstActionWithTheIDOrAreEmpty) {
    struct Case {
        std::uint64_t id;
        std::string preview;
        std::string title;
        std::string message;
    };
    const Case cases[] = {
        {1, "run one", "T1", "Close the editor."},
        // Offered, but without either text.
        {2, "", "T2", ""},
        // Gone: never the text of another action.
        {7, "", "", ""},
    };
    for (const char* locale : cTextLocales) {
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " id " + std::to_string(c.id));
            EXPECT_EQ(ActionDetailsText(cOffered, c.id), c.preview);
            const ConfirmationTexts texts = ConfirmationTextsFor(cOffered, c.id);
            EXPECT_EQ(texts.actionTitle, c.title);
            EXPECT_EQ(texts.message, c.message);
        }
    }
}

// The preview, the title and the confirmation message of an action, in a locale whose encoding
// cannot hold them, are the fallback text; the window still opens.
TEST(UIDialogTextsTest, TextsTheLocalEncodingCannotHoldAreTheFallbackText) {
    const std::vector<ActionRequest> offered = {
        MakeAction({.id = 1,
                    .title = "Caf\xc3\xa9",
                    .preActionMessage = std::string("Close the caf\xc3\xa9."),
                    .preview = std::string("run caf\xc3\xa9")}),
    };
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        const bool c = std::string(locale) == "C";
        EXPECT_EQ(ActionDetailsText(offered, 1), c ? "<Invalid String>" : "run caf\xc3\xa9");
        const ConfirmationTexts texts = ConfirmationTextsFor(offered, 1);
        EXPECT_EQ(texts.actionTitle, c ? "<Invalid String>" : "Caf\xc3\xa9");
        EXPECT_EQ(texts.message, c ? "<Invalid String>" : "Close the caf\xc3\xa9.");
    }
}

MessageRequest Message(bool completion, const char* title, const char* text) {
    MessageRequest request;
    request.id = 3;
    request.isCompletionMessage = completion;
    request.title = EncodingCast<UStringRef<UTF8>>(title);
    request.message = EncodingCast<UStringRef<UTF8>>(text);
    return request;
}

TEST(UIDialogTextsTest, ACompletionMessageNamesTheActionUnderTheNotificationTitle) {
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        const MessageRequest done = Message(true, "T2", "ignored");
        EXPECT_EQ(Str(GetMessageBody(done)), "Action \"T2\" has completed.");
        EXPECT_EQ(Str(GetMessageTitle(done)), "Tarnel notification:");
        const MessageRequest running = Message(false, "Installing", "Please wait.");
        EXPECT_EQ(Str(GetMessageBody(running)), "Please wait.");
        EXPECT_EQ(Str(GetMessageTitle(running)), "Installing");
    }
}

TEST(UIDialogTextsTest, ACompletionMessageIsTranslated) {
    const FormatOverrideSet set(U8("Action \"{actionTitle}\" has completed.\t"
                                   "Fertig: {actionTitle}\nTarnel notification:\tHinweis\n"),
                                U8(""));
    const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
    const MessageRequest done = Message(true, "T2", "");
    EXPECT_EQ(Str(GetMessageBody(done)), "Fertig: T2");
    EXPECT_EQ(Str(GetMessageTitle(done)), "Hinweis");
}

TEST(UIDialogTextsTest, AMessageExpiresAtItsTimeOutOrNever) {
    MessageRequest request = Message(false, "t", "m");
    EXPECT_EQ(MessageExpiry(request, cStart), Instant(0));
    EXPECT_FALSE(MessageExpired(Instant(0), cStart));
    request.timeout = Seconds(30);
    const Instant expiry = MessageExpiry(request, cStart);
    EXPECT_EQ(expiry, cStart + Seconds(30));
    EXPECT_FALSE(MessageExpired(expiry, cStart + Seconds(29)));
    EXPECT_TRUE(MessageExpired(expiry, cStart + Seconds(30)));
    EXPECT_TRUE(MessageExpired(expiry, cStart + Seconds(31)));
}

} // namespace
