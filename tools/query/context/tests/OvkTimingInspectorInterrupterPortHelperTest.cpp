// The co-process's interrupter helper: what counts as a stop request on the watched descriptor,
// the exceptions it raises, and that its sleeps end early when a stop is requested.
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"

#include "agent/eval/childworker/FileDescriptor.h"
#include "agent/control/ControlAction.h"
#include "tools/query/context/DescriptorReadiness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

using Helper = OVKEvalContext::OvkTimingInspectorInterrupterPortHelper;

// A pipe whose two ends close with the object.
struct Pipe {
    Pipe() {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe");
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
    }
    void Write(const char* bytes) {
        ASSERT_EQ(write(writeEnd.get(), bytes, std::strlen(bytes)),
                  static_cast<ssize_t>(std::strlen(bytes)));
    }
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

class HelperTest : public ::testing::Test {
protected:
    void TearDown() override { helper.SetDescriptor(-1); }
    Helper& helper = Helper::The();
};

TEST_F(HelperTest, WithoutADescriptorThereIsNeverAStopRequest) {
    EXPECT_EQ(helper.Descriptor(), -1);
    EXPECT_FALSE(helper.GetStopRequest());
    EXPECT_NO_THROW(helper.ThrowIfMessage());
    EXPECT_EQ(helper.DoSleep(1), 0u);
}

struct DescriptorCase {
    const char* name;
    // Prepares the pipe and answers the descriptor to watch.
    std::function<int(Pipe&)> prepare;
    bool stop;
    DescriptorReadiness readiness;
};

TEST_F(HelperTest, AnythingButAnOpenEmptyDescriptorIsAStopRequest) {
    const DescriptorCase cases[] = {
        {"open and empty", [](Pipe& p) { return p.readEnd.get(); }, false,
         DescriptorReadiness::NothingToRead},
        {"bytes waiting",
         [](Pipe& p) {
             p.Write("<die/>");
             return p.readEnd.get();
         },
         true, DescriptorReadiness::Readable},
        {"bytes waiting, writer gone",
         [](Pipe& p) {
             p.Write("x");
             p.writeEnd.reset();
             return p.readEnd.get();
         },
         true, DescriptorReadiness::Readable},
        {"end of input",
         [](Pipe& p) {
             p.writeEnd.reset();
             return p.readEnd.get();
         },
         true, DescriptorReadiness::EndOfInput},
        {"not open",
         [](Pipe& p) {
             const int number = p.readEnd.get();
             p.readEnd.reset();
             return number;
         },
         true, DescriptorReadiness::CheckFailed},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        const int fd = c.prepare(pipe);
        EXPECT_EQ(checkDescriptorReadyForRead(fd, 0), c.readiness);
        helper.SetDescriptor(fd);
        // Looking does not consume: every check gives the same answer.
        for (int check = 0; check < 3; ++check)
            EXPECT_EQ(helper.GetStopRequest(), c.stop);
        if (c.stop)
            EXPECT_THROW(helper.ThrowIfMessage(), ControlAction);
        else
            EXPECT_NO_THROW(helper.ThrowIfMessage());
        helper.SetDescriptor(-1);
    }
}

TEST_F(HelperTest, ThrowControlActionAlwaysRaisesAnInterruption) {
    // Also without a stop request; the evaluation that it ends reports an interruption.
    try {
        helper.ThrowControlAction();
        FAIL() << "ThrowControlAction returned";
    } catch (const InspectorInterruption& e) {
        const auto* action = dynamic_cast<const ControlAction*>(&e);
        ASSERT_NE(action, nullptr);
        EXPECT_NE(dynamic_cast<const DeferredAction*>(&e), nullptr);
        EXPECT_EQ(action->Code(), 10);
    }
}

TEST_F(HelperTest, SleepEndsAtOnceWhenAStopIsAlreadyRequested) {
    Pipe pipe;
    pipe.Write("x");
    helper.SetDescriptor(pipe.readEnd.get());
    EXPECT_EQ(helper.DoSleep(600), 600u);
    EXPECT_EQ(helper.DoSleep(0), 0u);
}

TEST_F(HelperTest, SleepWithoutAStopRequestSleepsItAll) {
    Pipe pipe;
    helper.SetDescriptor(pipe.readEnd.get());
    EXPECT_EQ(helper.DoSleep(600), 0u);
}

} // namespace
