// AdvicePool: the machinery of background evaluation. Its BackgroundAdviceEvaluation walks every
// site and its content files in a resumable loop: each call of DoBackgroundAdviceEvaluation reads
// and evaluates as much as its time budget allows (at least one 1024-byte chunk) and the next call
// goes on where it stopped. Due files are read through the background receiver; changed or
// missing files are re-indexed through the merge receiver first; files whose messages can all be
// shown not to apply until something specific changes are side-lined; action-site files that
// depend on nothing but the computer's id are deleted and listed as omitted.
//
// Work that must not run while a file is half read is bracketed by StopIdle and StartIdle (the
// main loop's idle interruptor reaches them through the agent); a stop records where the walk
// was, and the next pass resumes there.
#pragma once

#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/EasyBackgroundReceiver.h"
#include "agent/sites/advice/MergeBackgroundReceiver.h"
#include "agent/sites/advice/ResumeState.h"
#include "agent/sites/content/MessageFile.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/fileio/FileReadingLoop.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ContentAdviceList;
class Site;

class BackgroundAdviceEvaluation {
public:
    enum State : std::uint32_t { reading = 0, merging = 1, idle = 2 };
    static constexpr TimeInterval fingerprintLifetime = TimeInterval::Day();

    BackgroundAdviceEvaluation(ContentAdviceList& list, AdviceListMaker& backgroundMaker,
                               EasyBackgroundReceiver& background, AdviceListMaker& mergeMaker,
                               Data readBuffer, ResumeState& resume);
    BackgroundAdviceEvaluation(const BackgroundAdviceEvaluation&) = delete;
    BackgroundAdviceEvaluation& operator=(const BackgroundAdviceEvaluation&) = delete;
    ~BackgroundAdviceEvaluation();

    // One budget of work (see the file comment).
    void ReadSome(const TimeInterval& budget);
    // Records the resume point (once per stop), releases the current file, raises the stop count.
    void Stop();
    // Lowers the stop count; at 0 the next stop records a resume point again.
    void Start();
    // Closes the current file, forgets the current site and file; the next step starts a pass.
    // The resume points survive.
    void ReleaseAll();
    // Forgets both resume points.
    void ResetResumeState();

    bool MergeInProgress() const { return m_state == merging; }
    bool Stopped() const { return m_stopCount != 0; }
    bool PassFinished() const { return m_passFinished; }
    // Passes over the sites begun so far, and the number of the last one that reached the end of
    // the site list (0 while none has). A pass cut short (a release of everything, a walk of new
    // files before the resume point) does not count as finished.
    std::uint64_t PassesBegun() const { return m_passesBegun; }
    std::uint64_t LastFinishedPass() const { return m_lastFinishedPass; }
    Site* CurrentSite() const { return m_site; }
    MessageFile* CurrentFile() const { return m_file.Current(); }
    State CurrentState() const { return m_state; }
    bool CalledByIdle() const { return m_calledByIdle; }
    void SetCalledByIdle(bool on) { m_calledByIdle = on; }

    // The third word of the fingerprint of "computer id", evaluated on first use in the
    // receivers' context; 0 while that evaluation fails (the next use tries again).
    std::uint32_t GetComputerIDFPBits();

    // Tests: the evaluation of the computer-id fingerprint bits (empty: the guard).
    static void SetComputerIDEvaluatorForTests(std::function<std::uint32_t()> evaluate);

private:
    bool StartSiteLoop();
    bool StartFileLoop();
    bool StartFileLoopSteps();
    void AdvanceDataLoop();
    bool FinishDataLoop();
    void FileClose();
    void StoppingHere();
    bool SetUnprocessedFile();
    void AddNonTargetedFile(MessageFile* file, Site& site);
    void CheckFingerprintsExpired();
    void ReadSomeSteps(const TimeInterval& budget);
    void NonTargetedExit();
    void NextFile();
    void DropEntries(MessageFile& file);
    void SideLine(const char* logText);
    void EndOfEligibleFile();
    void OnSkipMessageFile();
    void OnMessageFileError();
    void OpenFile();
    bool NonTargeted();
    bool LoopUnfinished() const { return m_loop && m_loop->Unfinished(); }
    // No file is open or next in the current site, and no later site the pass evaluates holds
    // a content file.
    bool NothingToWalk() const;

    ContentAdviceList& m_list;
    Site* m_site = nullptr;
    MessageFileLoop m_file;
    bool m_fileOpen = false;
    Data m_readBuffer;
    // The reading loop of the open file; none while no file is read.
    std::optional<FileReadingLoop> m_loop;
    std::int32_t m_stopCount = 0;
    bool m_stoppedHere = false;
    bool m_calledByIdle = false;
    bool m_passFinished = true;
    std::uint64_t m_passesBegun = 0;
    std::uint64_t m_lastFinishedPass = 0;
    TimeInterval m_filePassStart;
    ResumeState& m_resume;
    AdviceListMaker& m_backgroundMaker;
    EasyBackgroundReceiver& m_background;
    AdviceListMaker& m_mergeMaker;
    State m_state = idle;
    std::uint32_t m_computerIDBits = 0;
};

class AdvicePool {
public:
    explicit AdvicePool(ContentAdviceList& list);
    AdvicePool(const AdvicePool&) = delete;
    AdvicePool& operator=(const AdvicePool&) = delete;
    // ReleaseAll, then the notation and message caches go, then the evaluation and receivers.
    ~AdvicePool();

    // The pool, made on first use over the advice list.
    static AdvicePool& The();
    static bool Exists();

    // One step of background work within `budget`.
    void DoBackgroundAdviceEvaluation(const TimeInterval& budget);
    void StopIdle();
    void StartIdle();
    void ResetResumeState();
    // The background receiver clears its caches.
    void ClearCaches(bool all);
    bool BackGroundAdviceEvaluationStopped() const;
    bool BackGroundAdviceEvaluationAtFirstSite() const;
    bool InSiteLoop() const;
    // The evaluation's pass counts (BackgroundAdviceEvaluation::PassesBegun, LastFinishedPass).
    std::uint64_t PassesBegun() const;
    std::uint64_t LastFinishedPass() const;
    bool MergeInProgress() const;
    Site* CurrentIdleSite() const;
    bool GetCalledByIdle() const;
    void SetCalledByIdle(bool on);
    ResumeState& GetResumeState() { return m_resume; }
    // Set when a site of the pool was added or removed by an action command.
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    BackgroundAdviceEvaluation* Evaluation() { return m_evaluation; }

    // On the pool (made if needed): StopIdle, delete the site, StartIdle.
    static void DeleteSite(Site& site);
    // The same around Site::EraseForGatheringAgain, the resume points forgotten with the files.
    static void EraseVanishedSite(Site& site);
    // Stops, releases every cached notation, message and site data, starts again.
    static void ReleaseAll();
    // When the pool exists: ReleaseAll, StopIdle, destroy every site and the pool.
    static void DestroyAll();

private:
    void ReleaseCaches();

    ContentAdviceList& m_list;
    BackgroundAdviceEvaluation* m_evaluation = nullptr;
    std::array<std::uint8_t, 1024> m_readBuffer{};
    ResumeState m_resume;
    EasyBackgroundReceiver m_background;
    AdviceListMaker m_backgroundMaker;
    MergeBackgroundReceiver m_merge;
    AdviceListMaker m_mergeMaker;
    std::unique_ptr<BackgroundAdviceEvaluation> m_ownedEvaluation;
    bool m_modified = false;
};
