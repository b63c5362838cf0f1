#include "relevance/inspectors/actions/ActionDataOutput.h"

#include "relevance/inspectors/actions/ActionVocabulary.h"

#include <cstdint>

namespace {

void Put(std::string& out, const ConstData& bytes) {
    out.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

void PutFlag(std::string& out, const ConstData& tag, bool flag) {
    Put(out, tag);
    Put(out, flag ? cActionValueTrue : cActionValueFalse);
}

template <class N>
void PutNumber(std::string& out, const ConstData& tag, N value) {
    Put(out, tag);
    out += std::to_string(value);
}

// Whole seconds, each division truncating toward zero, written as an unsigned 32-bit number;
// nothing for an unset time.
void PutTime(std::string& out, const ConstData& tag, const Instant& at) {
    const std::int64_t micros = at.Microseconds();
    if (micros == 0) return;
    PutNumber(out, tag, static_cast<std::uint32_t>(micros / 1000 / 1000));
}

} // namespace

ConstData ActionStatusWord(const InspectorActionData& data) {
    if (data.active) return cActionValueRunning;
    if (data.pending) {
        if (data.constrained) return cActionValueWaiting;
        if (data.firstActiveCount == 0) return cActionValueNotExecuted;
        if (!data.groupLeader || data.groupFailed) return cActionValueFailed;
        return cActionValueExecuted;
    }
    if (data.firstActiveCount == 0) return cActionValueNotRelevant;
    if (data.groupLeader && data.groupFailed) return cActionValueFailed;
    return cActionValueExecuted;
}

void OutputInspectorActionData(std::string& out, const InspectorActionData& data) {
    const unsigned code = data.statusCode;
    PutFlag(out, cActionTagPending, data.pending);
    PutNumber(out, cActionTagId, data.id);
    PutTime(out, cActionTagDateTrue, data.dateTrue);
    PutTime(out, cActionTagDateFalse, data.dateFalse);
    PutFlag(out, cActionTagConstrained, data.constrained);
    if (data.constrained) {
        PutNumber(out, cActionTagConstraint, code > 200 ? 0U : code);
        if (code > 200) PutNumber(out, cActionTagSystemConstraint, code - 200);
        if (code >= 213 && code <= 215) PutNumber(out, cActionTagDownloadFailed, code - 213);
    }
    PutNumber(out, cActionTagFirstActiveCount, data.firstActiveCount);
    PutNumber(out, cActionTagActiveCount, data.activeCount);
    PutNumber(out, cActionTagActiveLineNumber, data.activeLineNumber);
    PutTime(out, cActionTagActiveStartTime, data.activeStartTime);
    PutNumber(out, cActionTagLastActiveLineNumber, data.lastActiveLineNumber);
    PutTime(out, cActionTagLastActiveTime, data.lastActiveTime);
    PutTime(out, cActionTagLastChangeTime, data.lastChangeTime);
    PutFlag(out, cActionTagWaitingForDownloads, data.waitingForDownload);
    PutFlag(out, cActionTagActive, data.active);
    Put(out, cActionTagStatus);
    Put(out, ActionStatusWord(data));
    PutFlag(out, cActionTagPendingRestart, data.pendingRestart);
    PutFlag(out, cActionTagPendingLogin, data.pendingLogin);
    if (data.groupLeader) {
        // The low 32 bits, as the stored status texts have always carried it.
        PutNumber(out, cActionTagActionId, static_cast<std::uint32_t>(data.subActionId));
        if (data.subActionNumber != 0xFFFFFFFFU)
            PutNumber(out, cActionTagSubActionOrdinal, data.subActionNumber);
    }
    if (data.exitCodeValid) PutNumber(out, cActionTagExitCode, data.exitCode);
    Put(out, cActionTagEnd);
}
