// The advice pool and its resumable background walk over sites and content files.
//
// One step (ReadSome) runs until its budget is spent, measured after every 1024-byte chunk; the
// reading loop keeps its place, so a file cut by the budget goes on at its next chunk. A stop
// releases the file instead and records a resume point; the next pass walks to that site and
// file and the background receiver passes over the messages before the saved offset.
#include "agent/sites/advice/AdvicePool.h"

#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageCache.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileRetry.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <string>

namespace {

std::function<std::uint32_t()> computerIDEvaluator;
AdvicePool* thePool = nullptr;
// A site the pass evaluates: marked for it, and with its folder still there (the files of a
// site whose folder vanished would only fail, pass after pass, until it is gathered again).
bool Evaluable(Site& site) {
    return site.MarkedForEvaluation() && !site.NoticeVanishedFolder();
}

// Background evaluation stays stopped for the span of a scope.
class ScopedIdleStop {
public:
    explicit ScopedIdleStop(AdvicePool& pool) : m_pool(pool) { m_pool.StopIdle(); }
    ~ScopedIdleStop() { m_pool.StartIdle(); }
    ScopedIdleStop(const ScopedIdleStop&) = delete;
    ScopedIdleStop& operator=(const ScopedIdleStop&) = delete;

private:
    AdvicePool& m_pool;
};

// The time spent reading the current file, for the debug log.
TimeInterval fileTimer;

Stopwatch RunningStopwatch() {
    Stopwatch watch;
    watch.Start();
    return watch;
}

std::string NameOf(const FileLocation& location) {
    return UTF8ToStd(location.Name().NameURef());
}

std::string SiteName(const Site* site) {
    return site ? UTF8ToStd(site->Name()) : std::string();
}

void SiteLog(const char* text, const MessageFile& file) {
    ContentLog::MakeEntry(text + NameOf(file.Location()));
}

Instant ModificationTimeOf(const FileLocation& location) {
    try {
        return FileItem(location).ModificationTime();
    } catch (const DebuggableException&) {
        return Instant::First();
    }
}

// Every recorded fingerprint of a side-lined file still holds.
bool SideLinedSeemsUnchanged(const SideLinedState& state) {
    for (std::uint32_t i = 0; i < state.Count(); ++i) {
        const InspectionFingerprint print = state.GetInspectionFingerprint(i);
        if (!Fingerprint_Seems_Unchanged(&print, AdviceListReceiver::context)) return false;
    }
    return true;
}

bool FileDebugLog() {
    return BackgroundServices::Current().DebugLogDetail() >= 2000;
}

void DebugLog(BackgroundEvent event, std::string_view a = {}, std::string_view b = {},
              std::uint64_t number = 0, bool flag = false) {
    BackgroundServices::Current().DebugLog(event, a, b, number, flag);
}

} // namespace

// ---- BackgroundAdviceEvaluation ----

void BackgroundAdviceEvaluation::SetComputerIDEvaluatorForTests(
    std::function<std::uint32_t()> evaluate) {
    computerIDEvaluator = std::move(evaluate);
}

BackgroundAdviceEvaluation::BackgroundAdviceEvaluation(ContentAdviceList& list,
                                                       AdviceListMaker& backgroundMaker,
                                                       EasyBackgroundReceiver& background,
                                                       AdviceListMaker& mergeMaker, Data readBuffer,
                                                       ResumeState& resume)
    : m_list(list), m_readBuffer(readBuffer), m_resume(resume), m_backgroundMaker(backgroundMaker),
      m_background(background), m_mergeMaker(mergeMaker) {}

BackgroundAdviceEvaluation::~BackgroundAdviceEvaluation() {
    if (m_fileOpen && m_file) m_file->Close();
}

std::uint32_t BackgroundAdviceEvaluation::GetComputerIDFPBits() {
    if (m_computerIDBits != 0) return m_computerIDBits;
    try {
        if (computerIDEvaluator) {
            m_computerIDBits = computerIDEvaluator();
        } else {
            const std::unique_ptr<ContentGuard> guard =
                BackgroundServices::Current().MakeGuard(AdviceListReceiver::context);
            guard->Start();
            const char text[] = "computer id";
            guard->Receive(
                ConstData(reinterpret_cast<const std::uint8_t*>(text),
                          reinterpret_cast<const std::uint8_t*>(text) + sizeof text - 1));
            guard->ReceiveEnd();
            guard->TestFingerprinted();
            m_computerIDBits = guard->Result().fingerprint.bits;
        }
    } catch (const DebuggableException&) {
        m_computerIDBits = 0;
    }
    return m_computerIDBits;
}

void BackgroundAdviceEvaluation::DropEntries(MessageFile& file) {
    // The readers are done with the file: its removal must not shift their indices.
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
    m_list.Problematic(file, true);
}

void BackgroundAdviceEvaluation::NextFile() {
    ++m_file;
    m_resume.ClearOffsets();
}

void BackgroundAdviceEvaluation::ReadSome(const TimeInterval& budget) {
    if (m_stopCount != 0) return;
    try {
        ReadSomeSteps(budget);
    } catch (const InspectorInterruption& interruption) {
        // The control manager's hand-back travels on after the resume point is recorded.
        if (AdviceControlServices::Current().IsControlAction(interruption)) {
            // A stop and a start record the resume point.
            Stop();
            Start();
        }
        throw;
    } catch (const SkipMessageFile&) {
        OnSkipMessageFile();
    } catch (const MessageFileError&) {
        OnMessageFileError();
    }
}

void BackgroundAdviceEvaluation::NonTargetedExit() {
    MessageFile* file = m_file.Current();
    Site& site = *m_site;
    FileClose();
    if (SetUnprocessedFile()) m_passFinished = true;
    ++m_file;
    AddNonTargetedFile(file, site);
}

void BackgroundAdviceEvaluation::ReadSomeSteps(const TimeInterval& budget) {
    const Stopwatch step = RunningStopwatch();
    if (m_passFinished) {
        m_passFinished = false;
        ++m_passesBegun;
        CheckFingerprintsExpired();
        m_site = Site::m_list;
        StartSiteLoop();
        // Sites without a content file are passed at once: a pass that finds nothing to read
        // has finished, although the walk itself ends at the next step.
        if (NothingToWalk()) m_lastFinishedPass = m_passesBegun;
        return;
    }
    if (m_state == idle && !StartFileLoop()) return;
    BackgroundServices& services = BackgroundServices::Current();
    while (m_site) {
        while (m_file) {
            State remembered = m_state;
            if (FinishDataLoop()) return NonTargetedExit();
            while (LoopUnfinished()) {
                const Stopwatch chunk = RunningStopwatch();
                services.ResetInterruptionTimer();
                remembered = m_state;
                AdvanceDataLoop();
                const TimeInterval net = chunk.ElapsedTime() - services.TimeOutsideEvaluation();
                fileTimer = fileTimer + net;
                if (m_site) m_site->m_statistics.totalEvaluationTime += net.Microseconds();
                if (FinishDataLoop()) return NonTargetedExit();
                if (!m_site || !m_file) return;
                if (step.ElapsedTime() <= budget) continue;
                if (LoopUnfinished() || remembered == merging) return;
                if (SetUnprocessedFile()) m_passFinished = true;
                NextFile();
                m_state = idle;
                return;
            }
            if (remembered == merging) {
                m_state = idle;
            } else {
                if (SetUnprocessedFile()) m_passFinished = true;
                NextFile();
                if (m_passFinished) return;
                m_state = idle;
            }
            if (!StartFileLoop()) return;
        }
        DebugLog(BackgroundEvent::finishedSite, SiteName(m_site));
        ++m_site->m_statistics.numberOfEvaluations;
        m_site = m_site->Next();
        if (!StartSiteLoop()) return;
    }
    m_passFinished = true;
    m_lastFinishedPass = m_passesBegun;
}

bool BackgroundAdviceEvaluation::NothingToWalk() const {
    if (m_file || m_state != idle) return false;
    for (Site* site = m_site ? m_site->Next() : nullptr; site; site = site->Next())
        if (Evaluable(*site) && site->FirstMessageFile()) return false;
    return true;
}

void BackgroundAdviceEvaluation::OnSkipMessageFile() {
    MessageFile* file = m_file.Current();
    if (file && m_fileOpen && m_state == reading && m_background.GetEligible()) {
        bool nonTargeted = false;
        try {
            nonTargeted = NonTargeted();
            if (!nonTargeted)
                SideLine("BackgroundAdviceEvaluation SkipMessageFile optimization of ");
        } catch (const DebuggableException&) {
            // The optimisation is only an optimisation.
        }
        if (nonTargeted) {
            Site& site = *m_site;
            FileClose();
            if (SetUnprocessedFile()) m_passFinished = true;
            ++m_file;
            AddNonTargetedFile(file, site);
            return;
        }
    }
    if (file && m_fileOpen && m_state == reading) {
        file->SetEvaluationPeriod(m_background.GetNextEvaluationTimeInterval0(),
                                  m_background.GetNextEvaluationTimeInterval1(), m_filePassStart);
        file->FileInSync();
    }
    if (m_fileOpen) FileClose();
    if (SetUnprocessedFile()) m_passFinished = true;
    NextFile();
    m_state = idle;
    if (!m_passFinished) StartFileLoop();
}

void BackgroundAdviceEvaluation::OnMessageFileError() {
    MessageFile* file = m_file.Current();
    if (!file) return;
    SiteLog("BackgroundAdviceEvaluation::ReadSome doing problematic of ", *file);
    DropEntries(*file);
    if (m_fileOpen) FileClose();
    NextFile();
    m_state = idle;
    StartFileLoop();
}

bool BackgroundAdviceEvaluation::StartSiteLoop() {
    ResumePoint& point = m_resume.Active();
    const bool unprocessed = MessageFileOwner::UnprocessedSum() != 0;
    if (!unprocessed && point.site && m_site) {
        Site* site = Site::m_list;
        for (; site && site != point.site; site = site->Next())
            DebugLog(BackgroundEvent::resumeSkipSite, SiteName(site));
        if (!site) {
            DebugLog(BackgroundEvent::resumeNoSite);
            point.site = nullptr;
            point.file = nullptr;
        } else if (Evaluable(*site)) {
            m_site = site;
            DebugLog(BackgroundEvent::resumeAtSite, SiteName(site));
            point.site = nullptr;
        } else {
            DebugLog(BackgroundEvent::resumeSiteNotMarked, SiteName(site));
        }
    }
    if (MessageFileOwner::UnprocessedSum() != 0) {
        while (m_site && !(Evaluable(*m_site) && m_site->UnprocessedCount() != 0))
            m_site = m_site->Next();
    }
    while (m_site && !Evaluable(*m_site))
        m_site = m_site->Next();
    if (!m_site) return true;
    m_file.Start(m_site);
    m_resume.ClearOffsets();
    return StartFileLoop();
}

void BackgroundAdviceEvaluation::OpenFile() {
    m_file->Open();
    m_fileOpen = true;
    m_resume.offsetReached = 0;
    m_loop.emplace(m_readBuffer);
    m_loop->Start(m_file->ReadingPath(), 0);
}

bool BackgroundAdviceEvaluation::StartFileLoop() {
    try {
        return StartFileLoopSteps();
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const DebuggableException&) {
        MessageFile* file = m_file.Current();
        if (m_fileOpen) FileClose();
        if (file) {
            SiteLog("BackgroundAdviceEvaluation::StartFileLoop exception making problematic of ",
                    *file);
            DropEntries(*file);
        }
        NextFile();
        m_state = idle;
        return false;
    }
}

bool BackgroundAdviceEvaluation::StartFileLoopSteps() {
    m_resume.resumeOffset = 0;
    if (!m_site) return true;
    ResumePoint& point = m_resume.Active();
    if (MessageFileOwner::UnprocessedSum() == 0 && point.file && !point.site) {
        while (m_file && m_file.Current() != point.file) {
            DebugLog(BackgroundEvent::resumeSkipFile, ContentLog::PathText(m_file->Location()));
            NextFile();
        }
        bool resumed = false;
        if (m_file && m_file->Location() == point.fileLocation &&
            ModificationTimeOf(m_file->Location()) == point.fileTime && !m_file->FileMissing()) {
            bool changed = true;
            try {
                changed = m_file->FileChanged();
            } catch (const MessageFileError&) {
            }
            resumed = !changed;
        }
        if (resumed) {
            point.file = nullptr;
            m_resume.resumeOffset = point.offset;
            DebugLog(BackgroundEvent::resumeAtFile, ContentLog::PathText(m_file->Location()));
        } else {
            DebugLog(BackgroundEvent::resumeNoFile);
            m_file.Start(m_site);
            point.file = nullptr;
        }
    }
    const bool sideLineOption = BackgroundServices::Current().SideLineOptimization();
    for (; m_file; NextFile()) {
        MessageFile& file = *m_file;
        if (file.SideLined()) {
            bool staysAside = false;
            {
                const NewEvaluationContext context(m_site->SiteMapEntry(), 0xFFFFFFFFu, true);
                staysAside = sideLineOption && SideLinedSeemsUnchanged(file.GetSideLinedState());
            }
            if (staysAside) {
                file.SetUnprocessed(false);
                continue;
            }
            file.SetFileMissing(true);
            DebugLog(BackgroundEvent::unSideLinedFile, ContentLog::PathText(file.Location()));
            file.SetSideLined(false);
            file.GetSideLinedState().Clear();
        }
        if (MessageFileOwner::UnprocessedSum() != 0 && !file.Unprocessed()) continue;
        if (file.Unprocessed()) {
            file.CountUnprocessedStart();
            if (file.UnprocessedStarts() >= 4) file.SetUnprocessed(false);
        }
        OpenFile();
        const bool missing = file.FileMissing();
        if (missing || file.FileChanged()) {
            if (!missing) {
                SiteLog("BackgroundAdviceEvaluation::StartFileLoop noticed changes to ", file);
                DropEntries(file);
            }
            file.ResetEvaluationPeriod();
            m_mergeMaker.StartFile(file);
            m_state = merging;
            file.SetFileMissing(false);
            return true;
        }
        if (file.m_resetPeriod) {
            file.ResetEvaluationPeriod();
            file.m_resetPeriod = false;
        }
        m_filePassStart = AdviceListReceiver::backgroundTimer.ElapsedTime();
        EasyBackgroundReceiver::ResetEvaluationTimes(file.LastPassTime(), m_filePassStart,
                                                     file.SpreadOffset());
        const TimeInterval interval =
            EasyBackgroundReceiver::LastChangeTime() >= file.LastPassTime()
                ? file.EvaluationPeriod()
                : file.QuietPeriod();
        const std::string name = SiteName(m_site) + "/" + NameOf(file.Location());
        if (file.Unprocessed() || EasyBackgroundReceiver::TimeToEvaluate(interval)) {
            if (FileDebugLog()) {
                fileTimer = TimeInterval::Zero();
                DebugLog(BackgroundEvent::fileTime,
                         file.Unprocessed() ? "Evaluate unprocessed file" : "Evaluate file", name);
            }
            m_backgroundMaker.StartFile(file);
            m_state = reading;
            file.SetFileMissing(false);
            return true;
        }
        if (m_fileOpen) FileClose();
        NextFile();
        m_state = idle;
        return false;
    }
    return true;
}

void BackgroundAdviceEvaluation::AdvanceDataLoop() {
    AdviceListMaker& maker = m_state == merging ? m_mergeMaker : m_backgroundMaker;
    try {
        maker.Receive(**m_loop);
        ++*m_loop;
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const SkipMessageFile&) {
        throw;
    } catch (const MessageFileError&) {
        throw;
    } catch (...) {
        ContentLog::MakeEntry("MFE: Turning ... into MessageFileError in AdvanceDataLoop");
        throw MessageFileError(*m_file);
    }
}

bool BackgroundAdviceEvaluation::NonTargeted() {
    // While the computer-id bits are unknown (0) no file can be shown to target only this
    // computer's id: such a file is side-lined, never deleted.
    const SideLinedState& state = m_background.SideLined();
    const std::uint32_t bits = GetComputerIDFPBits();
    return state.Count() == 1 && state.GetInspectionFingerprint(0).bits == bits && bits != 0 &&
           m_site->IsActionSite();
}

void BackgroundAdviceEvaluation::SideLine(const char* logText) {
    MessageFile& file = *m_file;
    const SideLinedState& state = m_background.SideLined();
    file.GetSideLinedState().Clear();
    for (std::uint32_t i = 0; i < state.Count(); ++i)
        file.GetSideLinedState().AddInspectorFingerPrint(state.GetInspectionFingerprint(i));
    file.SetSideLined(true);
    SiteLog(logText, file);
    DropEntries(file);
    DebugLog(BackgroundEvent::sideLinedFile, ContentLog::PathText(file.Location()));
}

bool BackgroundAdviceEvaluation::FinishDataLoop() {
    if (LoopUnfinished() || !m_fileOpen) return false;
    MessageFile& file = *m_file;
    switch (m_state) {
    case merging:
        m_mergeMaker.End();
        file.FileInSync();
        FileClose();
        return false;
    case reading:
        m_backgroundMaker.End();
        if (m_background.GetEligible()) {
            try {
                if (NonTargeted()) return true;
                SideLine("BackgroundAdviceEvaluation::FinishDataLoop side line file ");
            } catch (const DebuggableException&) {
                // The optimisation is only an optimisation.
            }
        }
        file.SetEvaluationPeriod(m_background.GetNextEvaluationTimeInterval0(),
                                 m_background.GetNextEvaluationTimeInterval1(), m_filePassStart);
        file.FileInSync();
        FileClose();
        return false;
    case idle:
        return false;
    }
    file.FileInSync();
    FileClose();
    return false;
}

void BackgroundAdviceEvaluation::FileClose() {
    if (m_state == reading && FileDebugLog() && m_file) {
        const std::string text = SiteName(m_site) + "/" + NameOf(m_file->Location()) + ": " +
                                 std::to_string(fileTimer.Microseconds()) + " microseconds";
        DebugLog(BackgroundEvent::fileTime, "Complete file", text);
    }
    if (m_fileOpen && m_file) m_file->Close();
    m_fileOpen = false;
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
    m_loop.reset();
    m_state = idle;
}

bool BackgroundAdviceEvaluation::SetUnprocessedFile() {
    const std::uint32_t before = MessageFileOwner::UnprocessedSum();
    if (m_file) m_file->SetUnprocessed(false);
    const bool result =
        before != 0 && MessageFileOwner::UnprocessedSum() == 0 && m_resume.Active().site != nullptr;
    if (result && m_resume.selector) m_resume.mark = true;
    return result;
}

void BackgroundAdviceEvaluation::AddNonTargetedFile(MessageFile* file, Site& site) {
    ContentLog::MakeEntry("BackgroundAdviceEvaluation NonTargetedFile optimization of " +
                          ContentLog::PathText(file->Location()));
    site.m_omittedFiles.AddOmittedFile(file->Location().Name());
    DropEntries(*file);
    file->RealClose();
    const FileLocation location = file->Location();
    try {
        ForceNonexistenceWithRetry(location);
    } catch (const DebuggableException&) {
        // The omitted-file list keeps gathering from fetching it again.
    }
    site.DeleteMessageFile(file);
    m_resume.ClearOffsets();
    m_state = idle;
    StartFileLoop();
}

void BackgroundAdviceEvaluation::CheckFingerprintsExpired() {
    static Stopwatch lifetime;
    if (lifetime.IsRunning() && lifetime.ElapsedTime() > fingerprintLifetime) {
        m_list.InvalidateFingerprints();
        lifetime.Reset();
    }
    lifetime.Start();
}

void BackgroundAdviceEvaluation::Stop() {
    if (m_stoppedHere)
        ReleaseAll();
    else
        StoppingHere();
    ++m_stopCount;
}

void BackgroundAdviceEvaluation::Start() {
    if (m_stopCount-- == 1) m_stoppedHere = false;
}

void BackgroundAdviceEvaluation::StoppingHere() {
    m_stoppedHere = true;
    ResumePoint& point = m_resume.Active();
    if (m_site && !point.site) {
        point.site = m_site;
        point.file = m_file.Current();
        if (MessageFile* file = m_file.Current()) {
            const Instant time = ModificationTimeOf(file->Location());
            const bool keepStored = m_resume.resumeOffset != 0 &&
                                    !(point.fileLocation == file->Location()) &&
                                    point.fileTime == time;
            if (!keepStored) {
                point.fileLocation = file->Location();
                point.fileTime = time;
                point.offset = m_resume.offsetReached;
            }
        }
        DebugLog(BackgroundEvent::suspend, SiteName(m_site),
                 m_file ? ContentLog::PathText(m_file->Location()) : std::string(), point.offset,
                 m_resume.selector);
    }
    if (m_state == merging && m_file) {
        SiteLog("BackgroundAdviceEvaluation::Stop file merge ", *m_file);
        m_mergeMaker.ReleaseAll();
        m_state = idle;
        DropEntries(*m_file);
    }
    ReleaseAll();
}

void BackgroundAdviceEvaluation::ReleaseAll() {
    if (m_fileOpen && m_file) m_file->Close();
    m_fileOpen = false;
    m_loop.reset();
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
    m_background.ClearCaches(false);
    m_site = nullptr;
    m_file = MessageFileLoop();
    m_resume.ClearOffsets();
    m_state = idle;
    m_passFinished = true;
}

void BackgroundAdviceEvaluation::ResetResumeState() {
    DebugLog(BackgroundEvent::resetResumeState);
    m_resume.ClearOffsets();
    m_resume.first.Reset();
    m_resume.second.Reset();
}

// ---- AdvicePool ----

AdvicePool::AdvicePool(ContentAdviceList& list)
    : m_list(list), m_background(list, m_resume), m_backgroundMaker(m_background), m_merge(list),
      m_mergeMaker(m_merge), m_ownedEvaluation(std::make_unique<BackgroundAdviceEvaluation>(
                                 list, m_backgroundMaker, m_background, m_mergeMaker,
                                 Data(m_readBuffer.data(), m_readBuffer.size()), m_resume)) {
    m_evaluation = m_ownedEvaluation.get();
    AdviceListReceiver::backgroundTimer.Reset();
    AdviceListReceiver::backgroundTimer.Start();
    // Times of an earlier clock mean nothing on the new one: content counts as changed now.
    EasyBackgroundReceiver::UpdateChangeTime();
}

AdvicePool::~AdvicePool() {
    ReleaseCaches();
    m_evaluation = nullptr;
    if (thePool == this) thePool = nullptr;
}

AdvicePool& AdvicePool::The() {
    if (!thePool) thePool = new AdvicePool(ContentAdviceList::TheAdviceList());
    return *thePool;
}

bool AdvicePool::Exists() {
    return thePool != nullptr;
}

void AdvicePool::DoBackgroundAdviceEvaluation(const TimeInterval& budget) {
    if (!m_evaluation) return;
    m_evaluation->SetCalledByIdle(true);
    try {
        m_evaluation->ReadSome(budget);
    } catch (...) {
        m_evaluation->SetCalledByIdle(false);
        throw;
    }
    m_evaluation->SetCalledByIdle(false);
}

void AdvicePool::StopIdle() {
    if (m_evaluation) m_evaluation->Stop();
}

void AdvicePool::StartIdle() {
    if (m_evaluation) m_evaluation->Start();
}

void AdvicePool::ResetResumeState() {
    if (m_evaluation) m_evaluation->ResetResumeState();
}

void AdvicePool::ClearCaches(bool all) {
    m_background.ClearCaches(all);
}

bool AdvicePool::BackGroundAdviceEvaluationStopped() const {
    return !m_evaluation || m_evaluation->Stopped();
}

bool AdvicePool::BackGroundAdviceEvaluationAtFirstSite() const {
    return !m_evaluation || m_evaluation->PassFinished();
}

bool AdvicePool::InSiteLoop() const {
    return m_evaluation && m_evaluation->PassFinished();
}

std::uint64_t AdvicePool::PassesBegun() const {
    return m_evaluation ? m_evaluation->PassesBegun() : 0;
}

std::uint64_t AdvicePool::LastFinishedPass() const {
    return m_evaluation ? m_evaluation->LastFinishedPass() : 0;
}

bool AdvicePool::MergeInProgress() const {
    return m_evaluation && m_evaluation->MergeInProgress();
}

Site* AdvicePool::CurrentIdleSite() const {
    return m_evaluation ? m_evaluation->CurrentSite() : nullptr;
}

bool AdvicePool::GetCalledByIdle() const {
    return m_evaluation && m_evaluation->CalledByIdle();
}

void AdvicePool::SetCalledByIdle(bool on) {
    if (m_evaluation) m_evaluation->SetCalledByIdle(on);
}

void AdvicePool::ReleaseCaches() {
    const ScopedIdleStop outer(*this);
    const ScopedIdleStop inner(*this);
    NotationCache::TheNotationCache().ReleaseAll();
    MessageCache::TheMessageCache().ReleaseAll();
    Site::ReleaseAll();
}

void AdvicePool::DeleteSite(Site& site) {
    const ScopedIdleStop stop(The());
    Site::DeleteSite(site);
}

void AdvicePool::EraseVanishedSite(Site& site) {
    AdvicePool& pool = The();
    const ScopedIdleStop stop(pool);
    pool.ResetResumeState();
    site.EraseForGatheringAgain();
}

void AdvicePool::ReleaseAll() {
    The().ReleaseCaches();
}

void AdvicePool::DestroyAll() {
    if (!thePool) return;
    thePool->ReleaseCaches();
    thePool->StopIdle();
    Site::DestroyAll();
    delete thePool;
    thePool = nullptr;
}
