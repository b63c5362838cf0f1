// Whether an action or a multi-action group may run now.
#include "agent/actions/manager/ActionEvaluation.h"

#include <stdexcept>

namespace {

// Until the download side is connected the evaluation has nothing to hand its downloads to.
class NoDownloadSide final : public EvaluationDownloadServices {
public:
    bool ProcessDistributionPeriodAndDownloads(std::uint32_t, ActionData&, NotationReference&,
                                               const ActionLogID&, RelevantActionItem*, bool,
                                               bool) override {
        return true;
    }
    bool ProcessDownloadPrefetch(std::uint32_t, const MessageLocation&, ActionData&,
                                 RelevantActionItem*, Range<std::uint64_t>&, std::uint32_t, bool,
                                 bool) override {
        return true;
    }
    bool ProcessGroupDownloadPrefetch(std::uint32_t, std::uint32_t&, const MessageLocation&,
                                      RelevantActionItem*, ActionData&, std::uint32_t, bool,
                                      bool) override {
        return true;
    }
    void DecryptSecureParameters(RelevantActionItem&, const MessageLocation&,
                                 ActionParameterTable&) override {}
    bool IsPeerClientActive() override { return false; }
    void AddListToPeerCache(const std::string&, std::uint64_t, const ActionData&) override {}
};

EvaluationDownloadServices* installedDownloads = nullptr;

} // namespace

EvaluationDownloadServices& EvaluationDownloads() {
    static NoDownloadSide own;
    return installedDownloads != nullptr ? *installedDownloads : own;
}

void InstallEvaluationDownloads(EvaluationDownloadServices* services) {
    installedDownloads = services;
}

bool EvaluateActionState(std::uint32_t, MessageLocation&, ActionGroupHeaderSet*, ActionData&, bool,
                         RelevantActionItem*, bool, bool, bool) {
    throw std::logic_error("EvaluateActionState: not available yet");
}

bool EvaluateMultiActionState(std::uint32_t, MessageLocation&, ActionGroupHeaderSet&, ActionData&,
                              bool, std::uint16_t&, bool&, bool&, std::uint32_t&, std::uint64_t&,
                              RelevantActionItem*, bool, bool, bool, std::string&) {
    throw std::logic_error("EvaluateMultiActionState: not available yet");
}

bool EvaluateSubActionState(bool, std::uint32_t, std::uint32_t, MessageLocation&, ActionData&,
                            bool&, bool&, std::uint32_t, ActionGroupHeaderSet&,
                            GroupActivationConstraint*, RelevantActionItem*, std::string&, bool) {
    throw std::logic_error("EvaluateSubActionState: not available yet");
}
