// Test scaffolding for the concatenation aggregates, shared by their direct tests and the
// end-to-end ones: a fixture that pins the target character sets, and inspector contexts that
// play the running action.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// For the duration of a test the local set is US-ASCII (the "C" locale's) and the content
// exchange ("zqv") set ISO-8859-1, which has "é" but not "€".
class ConcatenationTargets : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use("C"));
        InitializeEncoding("ISO-8859-1", false);
        ASSERT_FALSE(GetLocalEncoding() == GetUTF8Encoding());
        ASSERT_FALSE(GetZQVNamedTextEncoding() == GetUTF8Encoding());
    }
    // The labels a process starts with; the locale is restored after them.
    void TearDown() override { InitializeEncoding("US-ASCII", false); }

private:
    Testing::ScopedLocale locale;
};

// A context that plays the running action.
class ActionContext : public InspectorContext, public InspectorActionContext {
public:
    ActionContext(bool active, std::uint8_t localEncoding)
        : active(active), localEncoding(localEncoding) {}
    bool GetCurrentActionData(InspectorActionData& data) const override {
        data.localEncoding = active ? localEncoding : 0;
        return active;
    }

private:
    bool active;
    std::uint8_t localEncoding;
};

// An action context that cannot name its action.
class ContextWithoutQuery : public InspectorContext, public InspectorActionContext {};

class ActionQueryFailed : public DebuggableException {};

// An action context whose query fails.
class FailingContext : public InspectorContext, public InspectorActionContext {
public:
    bool GetCurrentActionData(InspectorActionData&) const override { throw ActionQueryFailed(); }
};

// The contexts a plain concatenation can run in: one whose action writes a file in the local
// set, and every other kind, in which it keeps all the text.
struct RunningActions {
    const ActionContext writingFile{true, 1};
    const ActionContext otherCommand{true, 0};
    const ActionContext noAction{false, 1};
    const ContextWithoutQuery withoutQuery{};
    const InspectorContext plain{};

    // No context at all, and every context above but `writingFile`.
    std::vector<const InspectorContext*> NotWritingAFile() const {
        return {nullptr, &plain, &otherCommand, &noAction, &withoutQuery};
    }
};
