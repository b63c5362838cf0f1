// The content file record: its place in the site's chain and its flags.
#include "agent/sites/content/MessageFile.h"

#include "agent/sites/content/MessageFileOwner.h"

namespace {

bool IsGroupFile(const MessageFile& file) {
    return file.Location().Name().HasPrefix(U8("Group"), false);
}

} // namespace

MessageFile::MessageFile(MessageFileOwner& site, const FileLocation& location, std::uint64_t size,
                         const Instant& time)
    : OpenFileCache(location), m_site(site), m_storedSize(size), m_storedTime(time) {
    Link();
}

MessageFile::MessageFile(MessageFileOwner& site, const FileLocation& location)
    : OpenFileCache(location), m_site(site), m_missing(true) {
    Link();
}

MessageFile::~MessageFile() {
    if (m_unprocessed) CountUnprocessed(false);
    Unlink();
}

MessageFile* MessageFile::AddMessageFile(MessageFileOwner& site, const FileLocation& location) {
    return new MessageFile(site, location);
}

NotationFile& MessageFile::GetNotationFile() {
    if (!m_notationFile) m_notationFile = NotationFile::Make(*this);
    return *m_notationFile;
}

void MessageFile::Link() {
    MessageFile** slot = &m_site.m_firstMessageFile;
    if (!IsGroupFile(*this)) {
        while (*slot && IsGroupFile(**slot))
            slot = &(*slot)->m_next;
    }
    m_next = *slot;
    *slot = this;
}

void MessageFile::Unlink() {
    for (MessageFile** slot = &m_site.m_firstMessageFile; *slot; slot = &(*slot)->m_next) {
        if (*slot == this) {
            *slot = m_next;
            return;
        }
    }
}

void MessageFile::SetSideLined(bool sideLined) {
    if (sideLined == m_sideLined) return;
    m_sideLined = sideLined;
    if (!sideLined) m_sideLinedState.Clear();
    m_site.MessageFileChanged();
}

void MessageFile::SetUnprocessed(bool unprocessed) {
    if (unprocessed == m_unprocessed) return;
    m_unprocessed = unprocessed;
    CountUnprocessed(unprocessed);
    m_unprocessedStarts = 0;
}

void MessageFile::CountUnprocessed(bool up) {
    const std::uint32_t step = up ? 1u : static_cast<std::uint32_t>(-1);
    m_site.m_unprocessedCount += step;
    if (m_site.MarkedForEvaluation()) MessageFileOwner::s_unprocessedSum += step;
    m_site.UnprocessedCountChanged(m_site.m_unprocessedCount);
}

void MessageFileLoop::Start(const MessageFileOwner* site) {
    m_file = site ? site->FirstMessageFile() : nullptr;
}

MessageFileLoop& MessageFileLoop::operator++() {
    if (m_file) m_file = m_file->Next();
    return *this;
}

void MessageFile::SiteDataContainsNotations() {
    if (!m_notationFile) return;
    m_notationFile->SiteDataContainsNotations();
    m_notationFile.reset();
}
