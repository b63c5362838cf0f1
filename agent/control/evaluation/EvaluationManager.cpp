/*
 * Schedules background evaluation: PendingWork decides whether there is work now, and Evaluate
 * then runs one slice of it. PendingWork also detects the end of a cycle, pauses for high priority
 * processes and slows down for trickle ones. The restart methods choose which sites are evaluated
 * and at what speed, holding idle evaluation stopped meanwhile and finishing with EndRestart so
 * that the cycle bookkeeping fits the new position. Last command and report times are kept across
 * runs in a small state file. All outside effects go through the EvaluationServices reference.
 */
#include "agent/control/evaluation/EvaluationManager.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"

#include <exception>
#include <memory>

namespace {

constexpr const char* cEvaluationStatesFile = "__EMSerialization";
constexpr const char* cLegacyCommandTimeFile = "__LastUDPTime";

// Not owned: the installed object must outlive the manager, which keeps a reference to it.
EvaluationServices* installedEvaluationServices = nullptr;
std::unique_ptr<EvaluationManager> theEvaluationManager;
// The agent log learns once per process run that CPU-time measurement failed.
bool cpuTimerFailureLogged = false;

bool EvaluationFileExists(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

} // namespace

// Holds idle evaluation stopped for a restart; starts it again also when the restart throws.
class EvaluationManager::IdleStop {
public:
    // Stopping in the constructor and starting in the destructor ties the pause to a scope, so the
    // closing brace is where evaluation may go on.
    explicit IdleStop(EvaluationServices& services) : services(services) { services.StopIdle(); }
    ~IdleStop() { services.StartIdle(); }
    IdleStop(const IdleStop&) = delete;
    IdleStop& operator=(const IdleStop&) = delete;

private:
    EvaluationServices& services;
};

// Creates the manager at the first call and throws if no services are installed by then. Services
// installed later do not reach a manager that already exists, because it is bound to the first
// ones.
EvaluationManager& EvaluationManager::The() {
    if (!theEvaluationManager) {
        if (installedEvaluationServices == nullptr) throw MissingEvaluationServices();
        theEvaluationManager = std::make_unique<EvaluationManager>(*installedEvaluationServices);
    }
    return *theEvaluationManager;
}

void EvaluationManager::InstallServices(EvaluationServices* services) {
    installedEvaluationServices = services;
}

bool EvaluationManager::ServicesInstalled() {
    return installedEvaluationServices != nullptr;
}

// Calls the services while it is being built, for the state folder, the settings and the clock, so
// they must be ready by then. Both stopwatches read their time through the services, so a replaced
// clock governs them too.
EvaluationManager::EvaluationManager(EvaluationServices& services)
    : m_services(services), m_cycleStopwatch([this] { return m_services.Now(); }),
      m_intervalStopwatch([this] { return m_services.Now(); }) {
    // Evaluation begins with the action sites only, until UpdateProcessingAction clears it.
    m_processingAction = true;
    // Saved times are read before anything can report a newer one, and the setters afterwards only
    // move them forward.
    ReadEvaluationStates();
    m_intervalTotals.fill(TimeInterval());
    m_intervalStopwatch.Reset();
    m_intervalStopwatch.Start();
    m_cycleStopwatch.Reset();
    m_cycleStopwatch.Start();
    GoNormal();
}

// Closes the running interval and opens one of the given kind. It returns the previous kind, which
// lets a caller nest intervals and put the old kind back. A kind out of range changes nothing and
// leaves the running interval open.
unsigned long EvaluationManager::StartEvaluationTimeInterval(unsigned long kind) {
    const unsigned long previous = m_currentIntervalKind;
    if (kind >= intervalKinds) return previous;
    const TimeInterval elapsed = m_intervalStopwatch.ElapsedTime();
    if (elapsed > TimeInterval()) {
        // Time spent under a nonzero kind is added to slot 0 as well as to its own slot.
        m_intervalTotals[0] += elapsed;
        m_intervalTotals[m_currentIntervalKind] += elapsed;
    }
    // The new kind is current even when no time was measured: what follows is its time.
    m_currentIntervalKind = kind;
    m_intervalStopwatch.Reset();
    m_intervalStopwatch.Start();
    return previous;
}

// Passes one complete set of pacing values on. The multiplier is also kept here because
// PendingWork sends it again whenever a trickle process is running.
void EvaluationManager::SetMode(Speed speed, std::uint32_t sleepMs, std::uint32_t workMs,
                                std::uint32_t interruptMs, std::uint32_t entitlement,
                                bool useCpuTime, std::uint32_t trickleMultiplier) {
    m_services.SetEvaluationSpeed(speed);
    m_services.SetInterruptSleepTimes(sleepMs, workMs, interruptMs, entitlement, useCpuTime);
    m_trickleSleepMultiplier = trickleMultiplier;
    m_services.SetSleepMultiplier(trickleMultiplier);
}

// Settings are read at each switch, so changed options take effect at the next one. The interrupt
// time is turned from seconds into milliseconds, 5 into 5000. Only this mode uses the configured
// slow trickle sleep; the others pass 1.
void EvaluationManager::GoIdle() {
    const EvaluationSettings s = m_services.Settings();
    SetMode(idle, s.sleepIdle, s.workIdle, s.interruptSeconds * 1000, s.entitlement, s.useCpuTime,
            s.slowTrickleSleep);
}

void EvaluationManager::GoNormal() {
    const EvaluationSettings s = m_services.Settings();
    SetMode(normal, s.sleepNormal, s.workNormal, s.interruptSeconds * 1000, s.entitlement,
            s.useCpuTime, 1);
}

void EvaluationManager::GoUI() {
    const EvaluationSettings s = m_services.Settings();
    SetMode(ui, s.sleepUI, s.workUI, s.interruptSeconds * 1000, s.entitlement, s.useCpuTime, 1);
}

void EvaluationManager::GoFastHashVerify() {
    const EvaluationSettings s = m_services.Settings();
    SetMode(fastHashVerify, s.sleepFastHashVerify, s.workFastHashVerify, s.interruptSeconds * 1000,
            s.entitlement, s.useCpuTime, 1);
}

// Ignores the settings: no sleep, with work and interrupt times at the largest 32-bit value, so in
// practice a slice is not cut short.
void EvaluationManager::GoNoSleep() {
    SetMode(noSleep, 0, 4294967295U, 4294967295U, 100, true, 1);
}

// Sleeps in short slices and may end early when a message arrives, so a long idle sleep does not
// hold up incoming work.
void EvaluationManager::IdleSleep() {
    m_services.Sleep(m_services.Settings().sleepIdle, idleSleepSlice, true);
}

void EvaluationManager::EndCycle() {
    const TimeInterval cycle = m_cycleStopwatch.ElapsedTime();
    // A cycle without measurable time is left out of the statistics. This also keeps the division
    // below from meeting a count of zero, since the count is raised before it.
    if (cycle > TimeInterval()) {
        if (cycle > m_maxCycleTime) m_maxCycleTime = cycle;
        m_recentCycleTimes[static_cast<std::size_t>(m_recentCycleNext)] = cycle;
        // The index wraps round, so once the array is full the oldest time is overwritten. The
        // average covers only the filled slots: after cycles of 4 s and 6 s it is 10 / 2 = 5 s.
        // The maximum covers the whole run.
        m_recentCycleNext = (m_recentCycleNext + 1) % recentCycles;
        if (m_recentCycleCount < recentCycles) ++m_recentCycleCount;
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < m_recentCycleCount; ++i)
            sum += m_recentCycleTimes[static_cast<std::size_t>(i)].Microseconds();
        m_avgCycleTime = TimeInterval(sum / m_recentCycleCount);
    }
    // Keeps PendingWork from ending the same cycle twice; Evaluate clears it when new work has
    // been done.
    m_cycleComplete = true;
    m_wasAtFirstSite = true;
    // A cycle marked as disturbed uses up the mark and is not reported as full; the next one can
    // be.
    if (m_cycleDisturbed)
        m_cycleDisturbed = false;
    else
        m_fullCycleDone = true;
    m_cycleStopwatch.Reset();
    m_cycleStopwatch.Start();
    if (!cpuTimerFailureLogged && m_services.CpuTimeFailed()) {
        cpuTimerFailureLogged = true;
        m_services.LogEntry("CPU usage timer failed, switching to elapsed time.");
    }
}

// When the process loop cannot begin, the high priority state keeps its last value. The check time
// moves on either way, so a failed attempt is not repeated at once.
void EvaluationManager::CheckProcessTable() {
    if (m_services.BeginProcessLoop()) {
        m_processTableChecked = true;
        m_services.SetHighPriorityActive(!m_services.HighPriorityProcess().empty());
    }
    m_lastProcessCheck = m_services.BackgroundElapsed();
}

// True means that Evaluate should run now. False covers a cycle that has just ended, stopped
// evaluation and a high priority process. The full-cycle flag is cleared on entry, so it holds
// only from the call that ended the cycle until the next one.
bool EvaluationManager::PendingWork() {
    m_fullCycleDone = false;
    m_atFirstSite = m_services.AtFirstSite();
    // A cycle ends on arrival at the first site from elsewhere, not while staying there. Since
    // EndCycle sets m_wasAtFirstSite, the next call passes this test and goes on to the work.
    if (m_atFirstSite && !m_wasAtFirstSite && !m_cycleComplete) {
        EndCycle();
        return false;
    }
    m_wasAtFirstSite = m_atFirstSite;
    if (m_services.BackgroundStopped()) {
        IdleSleep();
        return false;
    }
    m_services.BalanceCpu();
    if (m_atFirstSite) CheckProcessTable();
    if (m_services.HighPriorityActive()) {
        // The log line and the pause notice appear once, on entering the pause; later calls only
        // sleep.
        if (!m_pausedForHighPriority) {
            m_pausedForHighPriority = true;
            // Lives only to the end of this block, so idle evaluation is started again before the
            // sleep below.
            IdleStop stop(m_services);
            m_services.DebugMessage("High Priority Process Found : " +
                                    m_services.HighPriorityProcess());
            m_services.Pausing();
        }
        IdleSleep();
        return false;
    }
    if (m_pausedForHighPriority) {
        m_services.Resuming();
        m_pausedForHighPriority = false;
    }
    // A check made by Evaluate in the middle of a pass sets the flag too, but its results are
    // taken up only at the first site. Clearing the flag limits the refresh to one per successful
    // check.
    if (m_atFirstSite && m_processTableChecked) {
        m_processTableChecked = false;
        m_services.RefreshConflictTables();
        m_trickleApp = m_services.TrickleProcess();
        if (!m_trickleApp.empty())
            m_services.DebugMessage("Trickle Process Running : " + m_trickleApp);
    }
    // Trickle is switched off first at every call, so it ends by itself once no trickle process is
    // known.
    m_services.SetTrickle(false);
    if (!m_trickleApp.empty()) {
        m_services.SetTrickle(true);
        m_services.SetSleepMultiplier(m_trickleSleepMultiplier);
        // Unlike the pauses above, this sleep is followed by true: evaluation goes on, only more
        // slowly.
        IdleSleep();
    }
    return true;
}

// Relies on the position that the last PendingWork call stored, so that call has to come first.
void EvaluationManager::Evaluate() {
    if (m_atFirstSite) m_services.UpdateChangeTime();
    m_services.BalanceCpu();
    // The limit is 5000000 microseconds, 5 s of background time. It lets a long pass notice a high
    // priority process before it is back at the first site; the pause itself begins in the next
    // PendingWork.
    if (m_services.BackgroundElapsed() - m_lastProcessCheck > TimeInterval(5000000))
        CheckProcessTable();
    m_services.BalanceCpu();
    m_services.DoBackgroundEvaluation(m_services.WorkTime());
    m_cycleComplete = false;
    m_services.BalanceCpu();
}

void EvaluationManager::SetSiteEvaluation(EvaluatedSite& site, bool evaluate) {
    if (site.Evaluated() != evaluate) site.StoreEvaluated(evaluate);
}

// Takes the present position as already seen, so PendingWork does not mistake a restart at the
// first site for the end of a cycle. Callers run it after their IdleStop scope has closed, when
// evaluation has been started again.
void EvaluationManager::EndRestart() {
    m_cycleComplete = false;
    m_wasAtFirstSite = m_services.AtFirstSite();
}

// Marks the sites for evaluation and, unless action work is in progress, sets the speed. With
// force the pass also begins afresh, because the resume state is dropped.
void EvaluationManager::RestartIdle(bool force) {
    {
        IdleStop stop(m_services);
        if (force) m_services.ResetResumeState();
        const bool lockEnabled = m_services.LockEnabled();
        const bool processing = m_processingAction;
        for (EvaluatedSite* site : m_services.Sites()) {
            const bool action = site->IsActionSite();
            // Action sites are always evaluated. Others wait while action work is in progress,
            // unless force is set, and with the lock enabled they must also be unlocked. For
            // example, processing without force leaves just the action sites, while processing
            // with force adds every unlocked one.
            const bool evaluate = lockEnabled
                                      ? action || (!site->Locked() && (!processing || force))
                                      : action || !processing || force;
            SetSiteEvaluation(*site, evaluate);
        }
        // During action work the current speed is left as it is.
        if (!processing) {
            if (m_startupNormalSpeed) {
                m_services.VerboseMessage("EvaluationManager::Restart NormalLock All");
                GoNormal();
            } else {
                m_services.VerboseMessage("EvaluationManager::Restart Idle All");
                GoIdle();
            }
        }
    }
    EndRestart();
}

// Always drops the resume state and returns to normal speed. Sites other than action sites are
// left out only when the lock is enabled and they are locked; the processing flag plays no part.
void EvaluationManager::RestartNormal() {
    {
        IdleStop stop(m_services);
        m_services.DebugMessage("EvaluationManager::Restart Fast Action Only");
        m_services.ResetResumeState();
        const bool lockEnabled = m_services.LockEnabled();
        for (EvaluatedSite* site : m_services.Sites())
            SetSiteEvaluation(*site, !lockEnabled || !site->Locked() || site->IsActionSite());
        GoNormal();
    }
    EndRestart();
}

// Narrows evaluation to the action sites without dropping the resume state; the speed changes only
// on request.
void EvaluationManager::ProcessActionSite(bool goNormal) {
    {
        IdleStop stop(m_services);
        for (EvaluatedSite* site : m_services.Sites())
            SetSiteEvaluation(*site, site->IsActionSite());
        if (goNormal) GoNormal();
    }
    EndRestart();
}

void EvaluationManager::RestartLockedSites() {
    {
        IdleStop stop(m_services);
        for (EvaluatedSite* site : m_services.Sites()) {
            const bool locked = site->Locked();
            SetSiteEvaluation(*site, !locked && !m_processingAction && site->IsActionSite());
            // A site that was locked before and is not now gets all its files due again, since
            // nothing evaluated them while it was locked.
            if (!locked && site->WasLocked()) site->ReevaluateAllFiles();
        }
        // Newly locked content loses its relevance; newly unlocked content is evaluated again.
        const std::uint32_t count = m_services.MessageCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            EvaluatedSite* site = nullptr;
            bool relevant = false;
            // The null test must come before IsActionSite, because an entry can be valid and still
            // have no site.
            if (!m_services.MessageEntry(i, site, relevant) || !site || site->IsActionSite())
                continue;
            if (relevant) {
                if (site->Locked() && !site->WasLocked()) m_services.WithdrawRelevance(i);
            } else if (!site->Locked() && site->WasLocked()) {
                m_services.ForceReevaluation(i);
            }
        }
        if (m_startupNormalSpeed)
            GoNormal();
        else
            GoIdle();
    }
    EndRestart();
}

// Only changes the flag and the marks: unlike the restarts, it neither stops idle evaluation nor
// touches the cycle state.
void EvaluationManager::SetProcessingAction() {
    m_processingAction = true;
    m_services.DebugMessage("EvaluationManager::SetProcessingAction (on)");
    for (EvaluatedSite* site : m_services.Sites())
        SetSiteEvaluation(*site, site->IsActionSite());
}

void EvaluationManager::UpdateProcessingAction() {
    const bool was = m_processingAction;
    // The request is taken (and cleared) first; action work alone also keeps the flag on.
    const bool requested = m_services.TakeProcessingActionRequest();
    // Pending action work is asked for only when no request was taken. The site marks are not
    // changed here; they follow the flag at the next restart.
    m_processingAction = requested || m_services.ActionWorkPending();
    if (m_processingAction != was)
        m_services.DebugMessage(m_processingAction
                                    ? "EvaluationManager::UpdateProcessingAction (on)"
                                    : "EvaluationManager::UpdateProcessingAction (off)");
}

// The time only moves forward, so a server date earlier than the stored one is ignored.
void EvaluationManager::SetLastCommandTime() {
    const Instant date = m_services.ApparentServerDate();
    if (date > m_lastCommandTime) m_lastCommandTime = date;
}

void EvaluationManager::SetLastReportTime(const Instant& time) {
    if (time > m_lastReportTime) m_lastReportTime = time;
}

// Writes the command time and then the report time, each closed by a semicolon. The last semicolon
// matters, because the reader accepts a time only when it finds the one that ends it.
void EvaluationManager::SaveEvaluationStates() {
    std::string text;
    text += TimeToText(m_lastCommandTime, TimeZone()).CString();
    text += ';';
    text += TimeToText(m_lastReportTime, TimeZone()).CString();
    text += ';';
    WriteStringToFile(text, m_services.StateFolder().Child(StdToUTF8Ref(cEvaluationStatesFile)));
}

// Turns a parse error into the zero time and sets the flag. It never clears the flag, so one flag
// can serve several reads.
Instant EvaluationManager::ReadSavedTime(std::string_view text, bool& failed) {
    try {
        return Instant(TextToTime(StdToUTF8Ref(text)));
    } catch (const std::exception&) {
        failed = true;
        return Instant();
    }
}

void EvaluationManager::ReadEvaluationStates() {
    const FileLocation folder = m_services.StateFolder();
    const FileLocation states = folder.Child(StdToUTF8Ref(cEvaluationStatesFile));
    bool failed = false;
    if (!EvaluationFileExists(states)) {
        const FileLocation legacy = folder.Child(StdToUTF8Ref(cLegacyCommandTimeFile));
        // With neither file present both times keep their initial values, and nothing is logged.
        if (!EvaluationFileExists(legacy)) return;
        const auto text = ReadFileIntoUString(legacy, GetUTF8Encoding());
        m_lastCommandTime = ReadSavedTime(UTF8ToStd(text), failed);
        // The old file is removed even if its time could not be parsed. From here on the value is
        // held in memory until SaveEvaluationStates writes the new file.
        ForceNonexistenceWithRetry(legacy);
    } else {
        const std::string text = UTF8ToStd(ReadFileIntoUString(states, GetUTF8Encoding()));
        const std::size_t first = text.find(';');
        // A text without any semicolon leaves both times unchanged; with just one, only the
        // command time is taken. In "A;B;" the semicolons are at 1 and 3, so the second part
        // starts at 2 and is 3 - 1 - 1 = 1 character long.
        if (first != std::string::npos) {
            m_lastCommandTime = ReadSavedTime(std::string_view(text).substr(0, first), failed);
            const std::size_t second = text.find(';', first + 1);
            if (second != std::string::npos)
                m_lastReportTime = ReadSavedTime(
                    std::string_view(text).substr(first + 1, second - first - 1), failed);
        }
    }
    if (failed)
        m_services.DebugMessage("EvaluationManager: a saved evaluation time could not be read; "
                                "it starts at 0");
}

// Like the other static getters, this goes through The(), so it may create the manager, or throw
// when no services are installed.
Instant EvaluationManager::SGetLastReportTime() {
    return The().m_lastReportTime;
}
Instant EvaluationManager::SGetLastCommandTime() {
    return The().m_lastCommandTime;
}
// The reference points into the manager and changes with it. The interval still running is not
// included until StartEvaluationTimeInterval closes it.
const std::array<TimeInterval, EvaluationManager::intervalKinds>&
EvaluationManager::SGetEvaluationTimeIntervals() {
    return The().m_intervalTotals;
}
TimeInterval EvaluationManager::SGetAvgCycleTimeInterval() {
    return The().m_avgCycleTime;
}
TimeInterval EvaluationManager::SGetMaxCycleTimeInterval() {
    return The().m_maxCycleTime;
}
