// The cost of re-checking the cached conditions that keep relevant actions waiting, as the action
// work loop does on every pass: 10,000 recorded conditions that all still hold, a third waiting
// for a restart (211), a third for a login (206) and a third on a relevance clause of its own,
// each clause different and evaluated afresh, in microseconds per item. No external tool does
// this work, so there is nothing to compare with.
#include "agent/actions/groups/ActionConstraints.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/main/GuardReceiver.h"
#include "foundation/core/textview/StdTextViews.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr std::size_t cItems = 10000;

// The rest of the agent as the conditions see it: relevance evaluated for real, a pending
// restart, no user logged in.
class HoldingServices : public ConstraintServices {
public:
    std::optional<bool> Evaluate(const std::string&, const std::string& relevance, std::uint64_t,
                                 std::uint32_t) override {
        return EvaluateConstraint(guard, StdToUTF8Ref(relevance));
    }
    bool SiteFound(const std::string&) override { return true; }
    std::optional<bool> SiteByNameIsActionSite(const std::string&) override { return true; }
    bool LocalLogin() override { return false; }
    bool RemoteLogin() override { return false; }
    std::optional<bool> ActionLocked(const std::string&) override { return false; }
    bool MirrorDownloadUrlConfigured() override { return false; }
    Instant ApparentServerDate() override { return Instant(); }
    bool DownloadsAvailable(std::uint64_t, const std::list<RelevantDownloadItem>&) override {
        return false;
    }
    DownloadManager::Status JobStatus(std::uint64_t, const std::string&) override {
        return DownloadManager::ReadyForRequest;
    }
    void UpdatePeerDownloadStatus(std::uint64_t) override {}
    std::uint32_t ActionStateFlags(const NotationReference&) override {
        return TestConstraint::requiresRestartFlag;
    }
    std::string SizeLimitMBText() override { return "0"; }
    bool IsPreferredRelay() override { return true; }
    bool AnyLockedSites() override { return false; }
    std::optional<bool> SiteLocked(const std::string&) override { return false; }

private:
    GuardReceiver guard{nullptr};
};

// A clause that is false, different for every item.
std::string FalseClause(std::size_t i) {
    switch (i % 3) {
    case 0:
        return std::to_string(i) + " = " + std::to_string(i + 1);
    case 1:
        return "\"item" + std::to_string(i) + "\" starts with \"x\"";
    default:
        return "(" + std::to_string(i) + " > " + std::to_string(i * 2 + 1) + ") and true";
    }
}

void ConstraintNotChanged(benchmark::State& state) {
    HoldingServices services;
    std::vector<TestConstraint> records(cItems);
    for (std::size_t i = 0; i < cItems; ++i) {
        const std::uint32_t reason = i % 3 == 0 ? 211 : i % 3 == 1 ? 206 : 5;
        records[i].SetConstraint(i + 1, reason, "http://site-a", FalseClause(i));
    }
    const std::list<RelevantDownloadItem> downloads;
    // The services read no notation; any reference object will do.
    const auto* notation = reinterpret_cast<const NotationReference*>(&records);
    std::size_t held = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (TestConstraint& record : records) {
            const bool holds = record.ConstraintNotChanged(*notation, 0, downloads, services);
            held += holds;
            benchmark::DoNotOptimize(holds);
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    if (held != cItems * state.iterations()) state.SkipWithError("a condition stopped holding");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cItems));
    state.counters["us_per_item"] = std::chrono::duration<double, std::micro>(spent).count() /
                                    static_cast<double>(state.iterations() * cItems);
}
BENCHMARK(ConstraintNotChanged)->Unit(benchmark::kMillisecond);

} // namespace
