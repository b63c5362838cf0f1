// Hash verification of downloads: the check of one file, the check of the files a related-file
// list names, and the evaluation-speed kick.
#include "agent/actions/downloads/VerifyHash.h"

#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/evaluator/Interruptor.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"

namespace {

constexpr std::uint32_t detailedLogLevel = 10000;

bool ExistsAt(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

// The digest of a name, or null when no digest has that name.
const EVP_MD* DigestNamed(std::string_view algorithm) {
    const std::int32_t nid = LookupHashAlgorithmNID(StdToUTF8Ref(algorithm));
    return nid == 0 ? nullptr : GetEVP_MD(nid);
}

// Work and sleep times of one evaluation speed.
struct SpeedTimes {
    std::uint32_t work = 0;
    std::uint32_t sleep = 0;

    bool Set() const { return work + sleep != 0; }
    double WorkShare() const {
        return static_cast<double>(work) / (static_cast<double>(sleep) + static_cast<double>(work));
    }
};

SpeedTimes TimesOf(std::int32_t speed) {
    const OptionsManager& options = OptionsManager::The();
    switch (speed) {
    case OptionsManager::Normal:
        return {options.GetWorkNormal(), options.GetSleepNormal()};
    case OptionsManager::UserInterface:
        return {options.GetWorkUI(), options.GetSleepUI()};
    case OptionsManager::FastHashVerify:
        return {options.GetWorkFastHashVerify(), options.GetSleepFastHashVerify()};
    default:
        return {options.GetWorkIdle(), options.GetSleepIdle()};
    }
}

// Whether `faster` gives evaluation a greater share of the processor than `current`.
bool Faster(std::int32_t faster, std::int32_t current) {
    const SpeedTimes to = TimesOf(faster), from = TimesOf(current);
    return to.Set() && from.Set() && to.WorkShare() > from.WorkShare();
}

} // namespace

void TemporaryCpuKick::KickIt() {
    if (savedSpeed != -1 || (kickKind != 1 && kickKind != 2)) return;
    const std::int32_t speed =
        static_cast<std::int32_t>(OptionsManager::The().GetEvaluationSpeed());
    savedSpeed = speed;
    EvaluationManager& evaluation = EvaluationManager::The();
    if (kickKind == 1) {
        if (speed != OptionsManager::Idle &&
            !(speed == OptionsManager::Normal && Faster(OptionsManager::UserInterface, speed)))
            return;
        evaluation.GoUI();
        DebugMessage("VUP - Starting childUI acceleration for hash verify.");
        return;
    }
    if (speed != OptionsManager::Idle &&
        !((speed == OptionsManager::Normal || speed == OptionsManager::UserInterface) &&
          Faster(OptionsManager::FastHashVerify, speed)))
        return;
    evaluation.GoFastHashVerify();
    DebugMessage("Fast Verify Hash - Starting acceleration for hash verify.");
}

TemporaryCpuKick::~TemporaryCpuKick() {
    if (savedSpeed == -1) return;
    if (static_cast<std::int32_t>(OptionsManager::The().GetEvaluationSpeed()) == savedSpeed) return;
    EvaluationManager& evaluation = EvaluationManager::The();
    if (savedSpeed == OptionsManager::Normal)
        evaluation.GoNormal();
    else if (savedSpeed == OptionsManager::UserInterface)
        evaluation.GoUI();
    else
        evaluation.GoIdle();
    DebugMessage("Ending childUI acceleration for hash verify.");
}

eVerifyHashResult VerifyHash(const FileLocation& file, std::string_view expected,
                             std::string_view algorithm, std::string& actual,
                             TemporaryCpuKick& kick) {
    if (!ExistsAt(file)) return eVerifyHashFileMissing;
    const EVP_MD* digest = DigestNamed(algorithm);
    if (digest == nullptr) return eVerifyHashMismatch;
    const bool detailed = EMsg::GetLogDetail() >= detailedLogLevel;
    Stopwatch stopwatch;
    if (detailed) {
        stopwatch.Start();
        DebugMessage("Starting evaluation of hash for file='" +
                     UTF8ToStd(file.GetDisplayPath().Ref()) + "'");
    }
    kick.KickIt();
    OpenSSLHashReceiver receiver;
    receiver(digest);
    // A digest of part of the file says nothing about the file: its callers would delete it.
    if (!ClientHashFile(file, receiver, 0)) throw StopRequest();
    actual = receiver.Value().AsHexString();
    const bool match =
        Ascii::EqualIgnoringCase(ConstData(expected), ConstData(std::string_view(actual)));
    if (detailed) {
        stopwatch.Stop();
        DebugMessage("Evaluation of hash ended in " +
                     std::to_string(stopwatch.ElapsedTime().Microseconds() / 1000000) +
                     " secs, the hash is " + (match ? "correct" : "wrong") + ".");
    }
    return match ? eVerifyHashMatch : eVerifyHashMismatch;
}

std::uint32_t VerifyHashOfRedirectFile(const FileLocation& jobFolder,
                                       const RelatedFilenameInfo& related,
                                       const FileLocation& targetFolder, std::uint32_t& foundCount,
                                       std::string& hashes, bool deleteMismatching,
                                       TemporaryCpuKick& kick) {
    foundCount = 0;
    hashes.clear();
    std::uint32_t matches = 0;
    if (!related.hashKnown) return 0;
    const auto stored = RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
        jobFolder, related.redirectNames, true);
    if (stored->names.empty()) return 0;
    std::vector<std::size_t> marked;
    for (std::size_t j = 0; j < stored->names.size(); ++j) {
        const FileLocation file = targetFolder.Child(StdToUTF8Ref(stored->names[j].name));
        std::string computed;
        const eVerifyHashResult result =
            VerifyHash(file, related.hashValue, related.hashAlgorithm, computed, kick);
        if (result == eVerifyHashFileMissing) {
            marked.push_back(j);
            continue;
        }
        ++foundCount;
        if (result == eVerifyHashMatch) {
            ++matches;
        } else {
            marked.push_back(j);
            if (deleteMismatching) ForceNonexistenceWithRetry(file);
        }
        const std::string entry = computed + ", ";
        if (hashes.find(entry) == std::string::npos) hashes += entry;
    }
    if (hashes.size() > 3) hashes.resize(hashes.size() - 2);
    if (!marked.empty()) {
        for (auto at = marked.rbegin(); at != marked.rend(); ++at)
            stored->removeAt(*at);
        SaveDownloadInfoFileListToFile(*stored, jobFolder, related.redirectNames);
    }
    return matches;
}
