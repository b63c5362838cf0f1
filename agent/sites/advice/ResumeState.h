// ResumeState: where the background evaluation stopped and where it goes on. The evaluation
// scheduler keeps two resume points (one while an action is being processed, one for ordinary
// evaluation) and selects the active one; the background receiver skips the messages of a resumed
// file up to the resume offset and records the end of every message it finishes.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class MessageFile;
class Site;

struct ResumePoint {
    Site* site = nullptr;
    MessageFile* file = nullptr;
    std::uint32_t offset = 0;
    // No time (the earliest instant) when reset.
    Instant fileTime = Instant::First();
    FileLocation fileLocation;

    void Reset() { *this = ResumePoint(); }
};

struct ResumeState {
    ResumePoint first;
    ResumePoint second;
    // True: the first point is the active one.
    bool selector = false;
    bool mark = false;
    // Messages of the current file that start at or before this offset are passed over.
    std::uint32_t resumeOffset = 0;
    // The end offset of the last message finished in the current file.
    std::uint32_t offsetReached = 0;

    ResumePoint& Active() { return selector ? first : second; }
    void ClearOffsets() { resumeOffset = offsetReached = 0; }
};
