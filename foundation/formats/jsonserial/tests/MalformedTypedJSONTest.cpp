// Malformed JSON for typed loads: documents that do not parse, and documents whose shape or
// values do not fit the record, each give their documented error, never a crash or a partial
// value in the failing member.
#include "foundation/formats/jsonserial/JSONSerialize.h"

#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/jsonserial/tests/TypedJSONTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TypedJSONTest;

// Parses `text` and reads a Download from it; returns the class name of the error, or "" when
// the load succeeds.
std::string LoadError(const std::string& text) {
    try {
        Download download;
        JSONSerialize(Parse(text), download);
        return "";
    } catch (const DebuggableException& e) {
        return e.what();
    }
}

const std::string valid = "{\"name\":\"n\",\"url\":\"http://h/\",\"size\":5,\"verified\":false,"
                          "\"note\":\"x\",\"chunks\":[1],\"mirrors\":[\"m\"]}";

TEST(MalformedTypedJSONTest, TheValidDocumentLoads) {
    EXPECT_EQ(LoadError(valid), "");
}

TEST(MalformedTypedJSONTest, MalformedDocumentsGiveTheirErrors) {
    struct Case {
        std::string text;
        const char* error;
    } const cases[] = {
        {"", "InvalidJSON"},
        {"{", "InvalidJSON"},
        {"{\"name\":}", "InvalidJSON"},
        {"{\"name\":\"n\",}", "InvalidJSON"},
        {"[01]", "InvalidJSON"},
        {"nul", "InvalidJSON"},
        {"[]", "JSONTypeMismatch"},
        {"\"text\"", "JSONTypeMismatch"},
        {"null", "JSONTypeMismatch"},
        {"{}", "NoSuchJSONValue"},
        {"{\"name\":\"n\"}", "NoSuchJSONValue"},
        {"{\"name\":5}", "JSONTypeMismatch"},
        {"{\"name\":null}", "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":[\"http://h/\"]}", "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":\"5\"}", "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":5.0}", "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":-1}", "NumeralTooLarge"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":4294967296}", "NumeralTooLarge"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":1,\"verified\":\"true\"}", "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":1,\"verified\":true,\"note\":5}",
         "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":1,\"verified\":true,\"note\":null,"
         "\"chunks\":{}}",
         "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":1,\"verified\":true,\"note\":null,"
         "\"chunks\":[1,18446744073709551615]}",
         "JSONTypeMismatch"},
        {"{\"name\":\"n\",\"url\":\"u\",\"size\":1,\"verified\":true,\"note\":null,"
         "\"chunks\":[],\"mirrors\":[null]}",
         "JSONTypeMismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoadError(c.text), c.error);
    }
}

// Every proper prefix of a valid document fails to parse; none is taken as a record.
TEST(MalformedTypedJSONTest, TruncatedDocumentsAreInvalid) {
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(LoadError(valid.substr(0, length)), "InvalidJSON");
    }
}

TEST(MalformedTypedJSONTest, TextsThatTheirTypeCannotParseGiveThatTypesError) {
    TimeObject time;
    EXPECT_THROW(JSONSerialize(Parse("\"not a time\""), time), DebuggableException);
    EXPECT_THROW(JSONSerialize(Parse("\"Fri, 31 Feb 2003 10:20:30 +0000\""), time),
                 DebuggableException);
}

} // namespace
