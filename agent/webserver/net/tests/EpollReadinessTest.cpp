// The readiness set waiting through the server's long-lived epoll instance: every pass answers
// as a plain poll over the same entries would (readable, writable, hang-up, a descriptor that is
// not open, a file that epoll cannot watch), descriptors that a pass no longer names leave the
// kernel's list, and a reused descriptor number is never answered for the socket that had it.
#include "agent/webserver/net/EpollReadiness.h"
#include "agent/webserver/net/SocketSet.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Pair {
    Pair() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
        near = ends[0];
        far = ends[1];
    }
    ~Pair() {
        if (near != -1) ::close(near);
        if (far != -1) ::close(far);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    int near = -1;
    int far = -1;
};

// Fills the far end's send buffer, so that the near end's peer cannot take more.
void FillUp(int descriptor) {
    const std::string chunk(65536, 'x');
    while (::write(descriptor, chunk.data(), chunk.size()) > 0) {
    }
}

// Every pass through the interest list, however few descriptors it names.
EpollReadiness AlwaysThroughEpoll() {
    return EpollReadiness(0, 0);
}

using Request = std::pair<int, short>;

// One pass: the entries as poll returns them and as the epoll-backed set returns them.
struct Answers {
    std::vector<pollfd> polled;
    std::vector<pollfd> waited;
};

Answers Pass(EpollReadiness& readiness, const std::vector<Request>& requests) {
    SocketSet plain;
    SocketSet through(readiness);
    for (const auto& [descriptor, events] : requests) {
        plain.Set(descriptor, events);
        through.Set(descriptor, events);
    }
    plain.Select(TimeInterval(0));
    through.Select(TimeInterval(0));
    return {plain.Entries(), through.Entries()};
}

void ExpectSameAnswers(const Answers& answers) {
    ASSERT_EQ(answers.polled.size(), answers.waited.size());
    for (std::size_t i = 0; i < answers.polled.size(); ++i)
        EXPECT_EQ(answers.waited[i].revents, answers.polled[i].revents)
            << "descriptor " << answers.polled[i].fd << " asked for " << answers.polled[i].events;
}

short Returned(const Answers& answers, int descriptor) {
    for (const pollfd& entry : answers.waited)
        if (entry.fd == descriptor) return entry.revents;
    ADD_FAILURE() << "no entry for " << descriptor;
    return 0;
}

TEST(EpollReadinessTest, EachPassAnswersAsPollWould) {
    EpollReadiness readiness = AlwaysThroughEpoll();
    Pair idle, readable, full, hungUp;
    ASSERT_EQ(::write(readable.far, "x", 1), 1);
    FillUp(full.near);
    ::close(hungUp.far);
    hungUp.far = -1;
    const int closed = ::dup(idle.near);
    ::close(closed);
    struct Case {
        const char* name;
        std::vector<Request> requests;
    };
    const std::vector<Case> cases = {
        {"read and write on one idle socket", {{idle.near, POLLIN | POLLOUT}}},
        {"read on a socket with data", {{readable.near, POLLIN}}},
        {"write only on a socket with data", {{readable.near, POLLOUT}}},
        {"write on a socket whose peer is full", {{full.near, POLLOUT | POLLIN}}},
        {"read on a socket whose peer hung up", {{hungUp.near, POLLIN}}},
        {"nothing asked of a hung-up socket", {{hungUp.near, 0}}},
        {"a descriptor that is not open", {{closed, POLLIN}, {readable.near, POLLIN}}},
        {"an entry without a descriptor", {{-2, POLLIN}, {readable.near, POLLIN}}},
        {"all at once",
         {{idle.near, POLLIN},
          {readable.near, POLLIN | POLLOUT},
          {full.near, POLLOUT},
          {hungUp.near, POLLIN | POLLOUT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice: the second pass finds the registrations of the first in place.
        ExpectSameAnswers(Pass(readiness, c.requests));
        ExpectSameAnswers(Pass(readiness, c.requests));
        EXPECT_TRUE(readiness.UsesEpoll());
    }
    SocketSet set(readiness);
    set.AddReadSocket(readable.near);
    set.AddReadSocket(hungUp.near);
    set.AddWriteSocket(idle.near);
    set.AddReadSocket(idle.near);
    set.Select(TimeInterval(0));
    EXPECT_TRUE(set.ReadyForRead(readable.near));
    EXPECT_TRUE(set.ReadyForWrite(idle.near));
    EXPECT_FALSE(set.ReadyForRead(idle.near));
    EXPECT_TRUE(set.ReadyForRead(hungUp.near)) << "the end of the stream is read as with poll";
}

TEST(EpollReadinessTest, ADescriptorEpollCannotWatchMakesThePassAPlainPoll) {
    EpollReadiness readiness = AlwaysThroughEpoll();
    char name[] = "/tmp/zel-readiness-XXXXXX";
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    ::unlink(name);
    Pair readable;
    ASSERT_EQ(::write(readable.far, "x", 1), 1);
    const std::vector<Request> requests = {{file, POLLIN}, {readable.near, POLLIN}};
    const Answers answers = Pass(readiness, requests);
    ExpectSameAnswers(answers);
    EXPECT_EQ(Returned(answers, file), POLLIN);
    EXPECT_EQ(Returned(answers, readable.near), POLLIN);
    ExpectSameAnswers(Pass(readiness, {{readable.near, POLLIN}}));
    EXPECT_EQ(readiness.Registered(), 1u);
    ::close(file);
}

TEST(EpollReadinessTest, ADescriptorNoLongerNamedLeavesTheListEvenWhileReady) {
    EpollReadiness readiness = AlwaysThroughEpoll();
    Pair readable, idle;
    ASSERT_EQ(::write(readable.far, "x", 1), 1);
    EXPECT_EQ(
        Returned(Pass(readiness, {{readable.near, POLLIN}, {idle.near, POLLIN}}), readable.near),
        POLLIN);
    EXPECT_EQ(readiness.Registered(), 2u);
    // Still readable, but this pass does not ask: nothing answers for it, and it is dropped.
    const Answers next = Pass(readiness, {{idle.near, POLLIN}});
    ExpectSameAnswers(next);
    EXPECT_EQ(readiness.Registered(), 1u);
    // Asked again, it is registered again and answers again.
    EXPECT_EQ(Returned(Pass(readiness, {{readable.near, POLLIN}}), readable.near), POLLIN);
    // A pass that names nothing at all leaves nothing registered.
    SocketSet empty(readiness);
    empty.Select(TimeInterval(0));
    EXPECT_EQ(readiness.Registered(), 1u) << "an empty set sleeps without waiting on the list";
}

TEST(EpollReadinessTest, AChangedRequestIsAnsweredForTheNewEventsOnly) {
    EpollReadiness readiness = AlwaysThroughEpoll();
    Pair pair;
    EXPECT_EQ(Returned(Pass(readiness, {{pair.near, POLLIN}}), pair.near), 0);
    EXPECT_EQ(Returned(Pass(readiness, {{pair.near, POLLOUT}}), pair.near), POLLOUT);
    EXPECT_EQ(Returned(Pass(readiness, {{pair.near, POLLIN}}), pair.near), 0)
        << "writable, but writing is no longer asked for";
    ASSERT_EQ(::write(pair.far, "x", 1), 1);
    EXPECT_EQ(Returned(Pass(readiness, {{pair.near, POLLIN | POLLOUT}}), pair.near),
              POLLIN | POLLOUT);
}

// The number of a closed socket comes back as another socket's.
TEST(EpollReadinessTest, AReusedNumberIsWatchedForTheSocketThatHasItNow) {
    EpollReadiness readiness = AlwaysThroughEpoll();
    Pair first;
    const int number = first.near;
    EXPECT_EQ(Returned(Pass(readiness, {{number, POLLIN}}), number), 0);
    Pair second;
    ASSERT_EQ(::write(second.far, "x", 1), 1);
    ASSERT_EQ(::dup3(second.near, number, O_CLOEXEC), number);
    readiness.Renew(number);
    EXPECT_EQ(Returned(Pass(readiness, {{number, POLLIN}}), number), POLLIN);
}

// The old socket is still open elsewhere (a child forked by another thread holds it), so the
// kernel keeps its registration under the number after the number went to a new socket.
TEST(EpollReadinessTest, EventsOfASocketThatLeftTheNumberAreNotTakenForTheNewOne) {
    EpollReadiness readiness = AlwaysThroughEpoll();
    Pair old;
    const int number = old.near;
    EXPECT_EQ(Returned(Pass(readiness, {{number, POLLIN}}), number), 0);
    const int elsewhere = ::dup(number);
    ASSERT_GE(elsewhere, 0);
    Pair fresh;
    ASSERT_EQ(::dup3(fresh.near, number, O_CLOEXEC), number);
    readiness.Renew(number);
    // The old socket becomes readable, the one that has the number now does not.
    ASSERT_EQ(::write(old.far, "x", 1), 1);
    EXPECT_EQ(Returned(Pass(readiness, {{number, POLLIN}}), number), 0);
    ASSERT_EQ(::write(fresh.far, "y", 1), 1);
    EXPECT_EQ(Returned(Pass(readiness, {{number, POLLIN}}), number), POLLIN);
    ::close(elsewhere);
}

// Few descriptors are polled, many go through the list; the list is given up only well below
// the size that opened it, and is built afresh, so that numbers closed and reused while passes
// were polled are registered for the sockets that have them now.
TEST(EpollReadinessTest, TheSizeOfThePassPicksTheWait) {
    EpollReadiness readiness(4, 2);
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int i = 0; i < 4; ++i)
        pairs.push_back(std::make_unique<Pair>());
    ASSERT_EQ(::write(pairs[0]->far, "x", 1), 1);
    const auto first = [&](std::size_t count) {
        std::vector<Request> requests;
        for (std::size_t i = 0; i < count; ++i)
            requests.emplace_back(pairs[i]->near, short(POLLIN));
        return requests;
    };
    struct Step {
        std::size_t named;
        bool throughEpoll;
    };
    for (const Step& step : {Step{3, false}, Step{4, true}, Step{2, true}, Step{1, false},
                             Step{3, false}, Step{4, true}}) {
        SCOPED_TRACE(step.named);
        const Answers answers = Pass(readiness, first(step.named));
        ExpectSameAnswers(answers);
        EXPECT_EQ(Returned(answers, pairs[0]->near), POLLIN);
        EXPECT_EQ(readiness.UsesEpoll(), step.throughEpoll);
        EXPECT_EQ(readiness.Registered(), step.throughEpoll ? step.named : 0u);
        if (step.named == 1) {
            // While polled, the second socket's number goes to a new socket with data.
            auto fresh = std::make_unique<Pair>();
            ASSERT_EQ(::write(fresh->far, "y", 1), 1);
            ASSERT_EQ(::dup3(fresh->near, pairs[1]->near, O_CLOEXEC), pairs[1]->near);
            ::close(std::exchange(fresh->near, pairs[1]->near));
            std::swap(pairs[1], fresh);
            fresh->near = -1;
        }
    }
    EXPECT_EQ(Returned(Pass(readiness, first(4)), pairs[1]->near), POLLIN);
}

TEST(EpollReadinessTest, ManySocketsOverSeveralPasses) {
    // The server's own lines: these passes are long enough for the list.
    EpollReadiness readiness;
    constexpr int cPairs = 400;
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int i = 0; i < cPairs; ++i)
        pairs.push_back(std::make_unique<Pair>());
    for (int i = 0; i < cPairs; i += 7)
        ASSERT_EQ(::write(pairs[std::size_t(i)]->far, "x", 1), 1);
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<Request> requests;
        for (int i = 0; i < cPairs; ++i) {
            // Each pass asks something else of some sockets and leaves others out.
            if ((i + pass) % 5 == 0) continue;
            const short events = (i + pass) % 3 == 0 ? short(POLLIN | POLLOUT) : short(POLLIN);
            requests.emplace_back(pairs[std::size_t(i)]->near, events);
        }
        const Answers answers = Pass(readiness, requests);
        ExpectSameAnswers(answers);
        EXPECT_TRUE(readiness.UsesEpoll());
        EXPECT_EQ(readiness.Registered(), requests.size());
        if (pass == 1)
            for (int i = 0; i < cPairs; i += 14)
                ::close(std::exchange(pairs[std::size_t(i)]->far, -1));
    }
}

} // namespace
