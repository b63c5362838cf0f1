// QidAsker: the answer lines written for real relevance questions: singular and plural answers,
// errors at each stage, the value-length limit, setting values, line encoding and the id.
#include "agent/control/questions/QidAsker.h"

#include "agent/eval/questions/tests/EncodingScope.h"
#include "agent/eval/questions/tests/LineRecorder.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A setting value as the settings inspectors give it: "name=value".
struct QidTestSetting {
    static constexpr const char* inspectorTypeName = "setting";
    inspector_string text;
};

QidTestSetting StringAsSetting(const inspector_string& text) {
    return QidTestSetting{text};
}
inspector_string SettingAsString(const QidTestSetting& setting) {
    return setting.text;
}

class QidAskerTest : public ::testing::Test {
protected:
    std::string Ask(const std::string& question, unsigned long maximum = 1024,
                    std::string_view id = "17", bool typeLines = false) {
        LineRecorder out;
        QidAsker asker(out, nullptr, maximum, typeLines);
        asker.Start(0);
        asker.SetId(ConstData(id));
        asker.Receive(ConstData(question));
        asker.ReceiveEnd(0);
        timed = asker.Timed();
        return out.text;
    }

    // Question text in UTF-8, under the locale the tests run in (C or C.UTF-8).
    EncodingScope encoding{"", "UTF-8"};
    Type<QidTestSetting, FingerprintingChoice::notFingerprinted> settingType;
    Cast<inspector_string, QidTestSetting> toSetting{"setting", &StringAsSetting};
    Cast<QidTestSetting, inspector_string> toString{"string", &SettingAsString};
    bool timed = false;
};

struct QidCase {
    const char* name;
    std::string question;
    std::string lines;
};

class QidAskerCases : public QidAskerTest, public ::testing::WithParamInterface<QidCase> {};

TEST_P(QidAskerCases, WritesAnswerLines) {
    EXPECT_EQ(Ask(GetParam().question), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, QidAskerCases,
    ::testing::Values(
        QidCase{"Singular", "1 + 1", "17: 2\n"},
        QidCase{"SingularFailing", "\"a\" whose (false)",
                "17e: Singular expression refers to nonexistent object.\n"},
        QidCase{"PluralWithoutValue", "(1;2) whose (it > 5)", "17m: \n"},
        QidCase{"PluralWithTwoValues", "(1;2)", "17m: \n17m: 1\n17m: 2\n"},
        QidCase{"SyntaxError", "(1", "17e: This expression could not be parsed.\n"},
        QidCase{"ThirdValueFails", "(1;2;error \"third\";4)",
                "17m: \n17m: 1\n17m: 2\n17me: User-defined error: third\n"},
        QidCase{"BindingFailureBeforeThePluralIsKnown", "(1;2) as boolean",
                "17e: The operator \"boolean\" is not defined.\n"},
        QidCase{"LineFeedAndPercentEscaped", "\"a%0ab%25c\"", "17: a%0ab%25c\n"},
        QidCase{"HighBytesKeptInAUTF8ReportSet", "\"caf%c3%a9\"", "17: caf\xC3\xA9\n"},
        QidCase{"SettingPartsEncodedTwice", "\"_Test_Name=a b\" as setting",
                "17: _Test_Name=a%2520b\n"},
        QidCase{"SettingNameEncodedToo", "\"a b=c%25d\" as setting", "17: a%2520b=c%2525d\n"},
        QidCase{"SettingWithoutEquals", "\"no equals\" as setting", "17: \n"},
        QidCase{"SecretSettingValueLeftOut", "\"_ZELClient_Comm_ProxyPass=hunter 2\" as setting",
                "17: _ZELClient_Comm_ProxyPass=\n"},
        QidCase{"SecretNameInOtherCase", "\"_zelclient_comm_proxypass=x\" as setting",
                "17: _zelclient_comm_proxypass=\n"}),
    [](const ::testing::TestParamInfo<QidCase>& info) { return std::string(info.param.name); });

TEST_F(QidAskerTest, AValueLongerThanTheMaximumIsReplacedByItsIndicator) {
    const std::string fits(1024, 'x');
    EXPECT_EQ(Ask("\"" + fits + "\""), "17: " + fits + "\n");
    EXPECT_EQ(Ask("\"" + fits + "y\""), "17e: ...\n");
    EXPECT_EQ(Ask("(\"ab\"; \"abcd\"; \"abc\")", 3), "17m: \n17m: ab\n17me: ...\n17m: abc\n");
    // The maximum counts characters, not bytes.
    EXPECT_EQ(Ask("\"%c3%a9%c3%a9%c3%a9\"", 3), "17: \xC3\xA9\xC3\xA9\xC3\xA9\n");
    EXPECT_EQ(Ask("\"%c3%a9%c3%a9%c3%a9x\"", 3), "17e: ...\n");
}

TEST_F(QidAskerTest, ASettingsLengthIsThatOfItsEncodedText) {
    // "a=b c" encodes to "a=b%20c", 7 bytes.
    EXPECT_EQ(Ask("\"a=b c\" as setting", 7), "17: a=b%2520c\n");
    EXPECT_EQ(Ask("\"a=b c\" as setting", 6), "17e: ...\n");
}

TEST_F(QidAskerTest, AnIdStandsAsItsFirstFortyBytes) {
    const std::string id(45, '9');
    const std::string kept(40, '9');
    EXPECT_EQ(Ask("(1;2)", 1024, id), kept + "m: \n" + kept + "m: 1\n" + kept + "m: 2\n");
}

TEST_F(QidAskerTest, TypeLinesAndTheTimedFlag) {
    EXPECT_EQ(Ask("(1;2)", 1024, "5", true), "5m: \n5i: integer\n5m: 1\n5m: 2\n");
    EXPECT_FALSE(timed);
    const std::string timedQuestion = "((time \"1 Jan 2002 00:00 +0000\" & time \"1 Jan 2002 01:00 "
                                      "+0000\") * 7)";
    const std::string value = Ask(timedQuestion, 1024, "5", false);
    EXPECT_EQ(value.substr(0, 3), "5: ") << value;
    EXPECT_EQ(Ask(timedQuestion, 1024, "5", true), "5i: timed( time range, integer )\n" + value);
    EXPECT_TRUE(timed);
    Ask(timedQuestion, 1024, "5", false);
    EXPECT_FALSE(timed);
}

TEST_F(QidAskerTest, LineBreaksJoinPiecesWithoutSeparatorAndAnEmptyQuestionWritesNothing) {
    LineRecorder out;
    QidAsker asker(out, nullptr, 1024, false);
    asker.SetId(ConstData(std::string_view("8")));
    asker.Start(0);
    asker.Receive(ConstData(std::string_view("\"ab")));
    asker.ReceiveLineBreak({0, 1});
    asker.Receive(ConstData(std::string_view("cd\"")));
    asker.ReceiveEnd(0);
    EXPECT_EQ(out.text, "8: abcd\n");
    // The id stays for the next question; the failure of one question does not reach the next.
    asker.Start(0);
    asker.Receive(ConstData(std::string_view("(1")));
    asker.ReceiveEnd(0);
    asker.Start(0);
    asker.Receive(ConstData(std::string_view("3")));
    asker.ReceiveEnd(0);
    EXPECT_EQ(out.text, "8: abcd\n8e: This expression could not be parsed.\n8: 3\n");
    EXPECT_FALSE(asker.Failed());
}

} // namespace
