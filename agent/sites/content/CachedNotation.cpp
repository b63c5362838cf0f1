// The notation entry: creating or loading it, marking it changed and writing it back.
#include "agent/sites/content/CachedNotation.h"

#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/core/time/TimeInterval.h"

#include <exception>
#include <string>

CachedNotation::CachedNotation(MessageLocation& location, NotationCache* cache, bool isNew,
                               std::uint64_t messageId)
    : Notation(messageId, location.PersistentData()), m_cache(cache), m_creator(&location) {
    NotationFile& store = location.File().GetNotationFile();
    if (isNew) {
        m_dirty = true;
        GetActionState().SetNewAction();
        if (location.HasFlag(MessageFlag::relevant))
            SetDateTrue(Instant::Now());
        else
            SetDateFalse(Instant::Now());
        store.New(*this, location.FileIndex());
    } else {
        store.Read(*this, location.FileIndex());
    }
    location.SetNotation(this);
}

CachedNotation::~CachedNotation() {
    if (m_dirty && !m_creator->File().SideLined()) {
        try {
            Flush();
        } catch (const std::exception& error) {
            LogLostChange(error.what());
        } catch (...) {
            LogLostChange("an unknown failure");
        }
    }
    m_creator->SetNotation(nullptr);
    if (m_cache) m_cache->Forget(*this);
}

void CachedNotation::LogLostChange(const char* reason) const noexcept {
    try {
        ContentLog::MakeEntry("CachedNotation: the unsaved notation of message " +
                              std::to_string(m_creator->FileIndex()) + " of " +
                              ContentLog::PathText(m_creator->File().Location()) + " is lost (" +
                              reason + ")");
    } catch (...) {
    }
}

void CachedNotation::MarkDirty() {
    m_dirty = true;
    m_creator->File().Owner().MarkChanged();
}

Notation* CachedNotation::SettableNotation() {
    MarkDirty();
    const Instant now = Instant::Now();
    SetDateChanged(now);
    if (DateAnalyzed() > now) SetDateAnalyzed(now - TimeInterval(1000000));
    return this;
}

Notation* CachedNotation::SetMutableNotation() {
    MarkDirty();
    return this;
}

void CachedNotation::Flush() const {
    if (!m_dirty) return;
    m_creator->File().GetNotationFile().Write(*this, m_creator->FileIndex());
    m_dirty = false;
}
