// The internal error's message: the file and line it names, exactly, without a NUL.
#include "relevance/engine/registry/InspectorInternalError.h"

#include "foundation/text/errors/ExceptionCopier.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Takes the length from Size and does not stop at a NUL, so a NUL counted into the message would
// show in the comparison.
std::string Text(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

TEST(InspectorInternalError, NamesTheFileAndTheLine) {
    struct Case {
        const char* file;
        unsigned line;
        std::string message;
    };
    // The lines run from 0, which is still printed as a digit, to 4294967295, the largest 32-bit
    // unsigned value. The accented name shows that bytes beyond ASCII pass through unchanged.
    const Case cases[] = {
        {"c/bit_set", 35, "Inspector internal error (file: c/bit_set line: 35)"},
        {"", 7, "Inspector internal error (file:  line: 7)"},
        {"x", 0, "Inspector internal error (file: x line: 0)"},
        {"x", 4294967295u, "Inspector internal error (file: x line: 4294967295)"},
        {"d\xC3\xA9j\xC3\xA0 vu", 100,
         "Inspector internal error (file: d\xC3\xA9j\xC3\xA0 vu line: 100)"},
    };
    for (const Case& c : cases) {
        const InspectorInternalError error(c.file, c.line);
        EXPECT_EQ(Text(error.Message()), c.message);
        EXPECT_EQ(error.Message().Size(), c.message.size()); // never the NUL
        // the same bytes every time, also from a copy
        EXPECT_EQ(error.Message().begin(), error.Message().begin());
        const InspectorInternalError copy(error);
        EXPECT_EQ(Text(copy.Message()), c.message);
    }
}

TEST(InspectorInternalError, IsAnInspectorDefinedErrorWhoseWhatIsItsClassName) {
    // Caught through the base class, so the message has to be reachable from there. The what()
    // text is only searched for the class name, which leaves the rest of it open.
    try {
        throw InspectorInternalError("c/bit_set", 35);
    } catch (const InspectorDefinedError& e) {
        EXPECT_EQ(Text(e.Message()), "Inspector internal error (file: c/bit_set line: 35)");
        EXPECT_NE(std::string(e.what()).find("InspectorInternalError"), std::string::npos);
    }
}

} // namespace

namespace {

TEST(InspectorInternalError, KeepsItsClassAndMessageThroughACopyForAnotherThread) {
    // Declared outside the try block because the copy must outlive the handler and the exception
    // it was taken from.
    AutoPtr<CaughtException> copy;
    try {
        throw InspectorInternalError("c/bit_set", 35);
    } catch (...) {
        copy = CopyCurrentException();
    }
    try {
        ConsumeAndThrowACopy(std::move(copy));
    } catch (const InspectorInternalError& e) {
        EXPECT_EQ(Text(e.Message()), "Inspector internal error (file: c/bit_set line: 35)");
        // The only way past the failure at the end. A copy of another class ends in the empty
        // handler, and one that is not thrown at all simply runs on; both reach ADD_FAILURE.
        return;
    } catch (...) {
    }
    ADD_FAILURE() << "the copy lost its class";
}

} // namespace
