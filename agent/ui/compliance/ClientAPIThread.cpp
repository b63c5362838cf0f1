// The compliance polling thread: the request file's round and the state the main thread reports.
#include "agent/ui/compliance/ClientAPIThread.h"

#include "agent/control/ThreadKiller.h"
#include "agent/ui/compliance/ClientComplianceLock.h"

// Runs one polling round per interval until the agent is killed, and keeps the state that the two
// threads exchange under lock_. A round reads the request file, removes the old response and the
// request, then writes an answer. An Open or Close is also stored in currentRequest_ with
// newRequest_ set; the main thread takes it through GetNewRequest and afterwards reports a
// percentage, an error or results. Later Progress requests are answered from those reports.
void ClientAPIThread::CleanUpAtStart() {
    if (!ClientComplianceLock::The().Lock()) return;
    ClientComplianceRequestIORelease();
    ClientComplianceResponseIORelease();
    ClientComplianceLock::The().Unlock();
}

void ClientAPIThread::Main() {
    CleanUpAtStart();
    while (!ThreadKiller::IsKilled()) {
        const std::uint32_t interval = GetPollingIntervalMilliseconds();
        PollOnce();
        if (ThreadKiller::WaitForKill(interval)) break;
        // A pause takes effect between rounds and is looked at once a second, so Resume may take
        // up to a second to show. The inner scope frees lock_ before the wait; otherwise Resume
        // could not get in.
        for (;;) {
            {
                AccessLocker locker(lock_);
                if (!paused_) break;
            }
            if (ThreadKiller::WaitForKill(1000)) return;
        }
    }
}

void ClientAPIThread::PollOnce() {
    try {
        ClientComplianceRequest request = CreateComplianceRequestProgress();
        if (!ClientComplianceRequestIOWait(GetPollingIntervalMilliseconds())) return;
        if (!ClientComplianceRequestIORead(request)) return;
        // The old response goes first, so that a requester who sees its request vanish does not
        // take the previous answer for its own.
        ClientComplianceResponseIORelease();
        ClientComplianceRequestIORelease();
        if (request.type == ClientComplianceType::Progress) {
            AnswerProgress();
            return;
        }
        ClientComplianceResponseIOWrite(ClientComplianceResponse(request.type));
        AccessLocker locker(lock_);
        // Clearing the old reports in the same locked step as storing the request keeps a Progress
        // answer from giving the new request the previous one's results.
        complete_ = false;
        progressPercent_ = 0;
        error_ = 0;
        currentRequest_ = request;
        newRequest_.store(true);
    } catch (...) {
        // A request that cannot be read stays for the next round; a failed answer is lost.
    }
}

void ClientAPIThread::AnswerProgress() {
    AccessLocker locker(lock_);
    if (complete_) {
        // The results stay stored until the file holding them is in place, so that a refused
        // write hands them to the next request instead of losing them.
        ClientComplianceResponseIOWrite(completeResponse_);
        complete_ = false;
        progressPercent_ = 0;
        error_ = 0;
        return;
    }
    ClientComplianceResponse answer(ClientComplianceType::Progress);
    // An error outranks the percentage and is repeated in each Progress answer until a new
    // request, delivered results or SetError(0) clears it.
    if (error_ != 0) {
        answer.progressState = ClientComplianceResponse::stateError;
        answer.progressError = error_;
    } else {
        answer.progressState = ClientComplianceResponse::stateInProgress;
        answer.progressPercent = progressPercent_;
    }
    ClientComplianceResponseIOWrite(answer);
}

bool ClientAPIThread::GetNewRequest(ClientComplianceRequest& out) {
    AccessLocker locker(lock_);
    if (!newRequest_.load()) return false;
    newRequest_.store(false);
    out = currentRequest_;
    return true;
}

void ClientAPIThread::SetProgressPercent(std::uint32_t percent) {
    AccessLocker locker(lock_);
    // While a new request waits, a report still concerns the one before: a late 80 would otherwise
    // make the new request start at 80 percent.
    if (!newRequest_.load()) progressPercent_ = percent;
}

void ClientAPIThread::SetError(std::int32_t error) {
    AccessLocker locker(lock_);
    if (!newRequest_.load()) error_ = error;
}

void ClientAPIThread::SetCompleteResponse(const ClientComplianceResponse& response) {
    AccessLocker locker(lock_);
    if (newRequest_.load()) return;
    completeResponse_ = response;
    complete_ = true;
}

void ClientAPIThread::SetPollingIntervalMilliseconds(std::uint32_t milliseconds) {
    AccessLocker locker(lock_);
    pollingInterval_ = milliseconds;
}

std::uint32_t ClientAPIThread::GetPollingIntervalMilliseconds() {
    AccessLocker locker(lock_);
    return pollingInterval_;
}

void ClientAPIThread::Pause() {
    AccessLocker locker(lock_);
    paused_ = true;
}

void ClientAPIThread::Resume() {
    AccessLocker locker(lock_);
    paused_ = false;
}
