// The content file record: its place in the site's chain and its flags.
#include "agent/sites/content/MessageFile.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"

#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "files/storage/StoragePath.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/fileio/FileItem.h"

#include <array>

namespace {

// The spread table: each of 0 to 32 once, so that files drawn in turn spread evenly.
constexpr std::array<std::int32_t, 33> spreadTable = {0, 32, 16, 8,  24, 4,  20, 12, 28, 2,  26,
                                                      6, 10, 22, 18, 14, 30, 1,  17, 31, 7,  21,
                                                      3, 27, 13, 19, 5,  29, 15, 9,  25, 11, 23};
std::size_t spreadPosition = 0;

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

FileLocation MessageFileOwner::StorageFolder() const {
    return FileLocation();
}

void MessageFileOwner::DeleteMessageFile(MessageFile* file) {
    delete file;
}

MessageFile* MessageFile::AddMessageFile(MessageFileOwner& site, const FileLocation& location) {
    if (NotationFile::IsOpen(
            [&] { return StoragePath::GetNotationFileLocation(site.StorageFolder(), location); }))
        return nullptr;
    return new MessageFile(site, location);
}

void MessageFile::DeleteNotationFile(bool deleteOnDisk) {
    if (!m_notationFile) return;
    if (deleteOnDisk) m_notationFile->DeleteOnDisk();
    m_notationFile.reset();
}

FileLocation MessageFile::GetNotationFileLocation() const {
    return StoragePath::GetNotationFileLocation(m_site.StorageFolder(), Location());
}

FileLocation MessageFile::GetTempNotationFileLocation() const {
    return StoragePath::GetTempNotationFileLocation(m_site.StorageFolder(), Location());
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

bool MessageFile::FileChanged() {
    UnixPlatform::FileItem item;
    if (item.Lookup(Location()) != 0) {
        ContentLog::MakeEntry("MFE: Can't find file in FileChanged");
        throw MessageFileError(*this);
    }
    if (item.Info().Size() != m_storedSize) return true;
    return item.ModificationTime() != m_storedTime;
}

void MessageFile::FileInSync() {
    try {
        const FileItem item(Location());
        const std::uint64_t size = item.Info().Size();
        const Instant time = item.ModificationTime();
        m_storedSize = size;
        m_storedTime = time;
    } catch (...) {
        const MessageFileError error = MessageFileError::FromCurrentException(*this);
        ContentLog::MakeEntry(error.TurningText("FileInSync"));
        throw error;
    }
}

std::int32_t MessageFile::GetSpreadFactor() {
    const std::int32_t value = spreadTable[spreadPosition];
    spreadPosition = (spreadPosition + 1) % spreadTable.size();
    return value * 10 + static_cast<std::int32_t>(SecureRandom32() % 5);
}

void MessageFile::SetEvaluationPeriod(const TimeInterval& period, const TimeInterval& quiet,
                                      const TimeInterval& passTime) {
    if (m_spreadFactor == -1)
        m_spreadFactor = period.Microseconds() > 999999 ? GetSpreadFactor() : 0;
    const std::int64_t offset = period.Microseconds() * m_spreadFactor / 1000;
    m_spreadOffset = TimeInterval(offset < 0 ? 0 : offset);
    m_evaluationPeriod = period;
    m_quietPeriod = quiet;
    m_lastPassTime = passTime;
}

void MessageFile::ResetEvaluationPeriod() {
    m_evaluationPeriod = TimeInterval();
    m_quietPeriod = TimeInterval();
    m_lastPassTime = TimeInterval();
    m_spreadOffset = TimeInterval();
}

MessageFileError MessageFileError::FromCurrentException(MessageFile& file) {
    MessageFileError error(file);
    try {
        throw;
    } catch (const MessageFileError& inner) {
        error.m_fileError = inner.m_fileError;
        error.m_kind = inner.m_kind;
        error.m_cause = inner.m_cause;
    } catch (const FileIOError& cause) {
        error.m_fileError = true;
        error.m_kind = "FileIOError";
        error.m_cause = UTF8ToStd(cause.uwhat());
    } catch (const DebuggableException& cause) {
        error.m_kind = "DebuggableException";
        error.m_cause = UTF8ToStd(cause.uwhat());
    } catch (const std::exception& cause) {
        error.m_kind = "std::exception";
        error.m_cause = cause.what();
    } catch (...) {
    }
    if (!error.m_cause.empty()) error.m_message = "MessageFileError: " + error.m_cause;
    return error;
}

std::string MessageFileError::TurningText(std::string_view where) const {
    std::string text = "MFE: Turning " + m_kind + " into MessageFileError in " + std::string(where);
    if (!m_cause.empty()) text += ": " + m_cause;
    return text;
}

const char* MessageFileError::what() const noexcept {
    return m_message.empty() ? DebuggableException::what() : m_message.c_str();
}

UStringRef<UTF8> MessageFileError::uwhat() const noexcept {
    return m_message.empty() ? DebuggableException::uwhat() : StdToUTF8Ref(m_message);
}
