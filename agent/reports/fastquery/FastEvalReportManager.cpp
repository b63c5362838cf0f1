// The fast-query report: one attempt builds the answers into a fast-form report file and posts
// it; an OpenSSL failure of an optionally encrypted report is answered by one immediate resend in
// the clear. See FastEvalReportManager.h.
#include "agent/reports/fastquery/FastEvalReportManager.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/reports/PostHeaderHandler.h"
#include "agent/reports/ReportFile.h"
#include "agent/reports/ReportFolders.h"
#include "agent/reports/ReportFormat.h"
#include "agent/settings/utilities/FileAppendingDataSink.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileerrors/FileErrorMessage.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/ReadWholeFile.h"

#include <sys/stat.h>

#include <charconv>
#include <exception>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t cEncryptionRequired = 0;
constexpr std::uint32_t cEncryptionOptional = 1;
constexpr std::uint32_t cEncryptionNone = 2;

// Carbon copies are readable by the agent only.
constexpr mode_t cCopyFolderMode = 0700;
constexpr mode_t cCopyFileMode = 0600;

// A failure to use the record's encryption certificate.
class InvalidEncryptionCertificate : public DebuggableException {};

bool StatusSaysOne(const std::string& value) {
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end != value.data() && number == 1;
}

// Makes the copy folder (0700) when it is missing. The folder a setting names is walked to from
// descriptors, so that no link another user may have planted on the way is followed.
void EnsureCopyFolder(const FileLocation& folder) {
    CreateDirectoryTree(folder.Parent());
    ForceDirectoryExistence(folder, UnixPlatform::DirectoryCreatingInfo{cCopyFolderMode});
}

// The copy's location in the folder.
FileLocation CopyIn(const FileLocation& folder, std::uint32_t queryId, const char* extension) {
    return folder.Child(StdToUTF8Ref(FastReportCopyName(queryId, extension)));
}

// The plain carbon copy of one attempt: the report's text as it is written.
class PlainCarbonCopy {
public:
    PlainCarbonCopy(const FileLocation& folder, std::uint32_t queryId) {
        if (folder.IsEmpty()) return;
        try {
            EnsureCopyFolder(folder);
            const FileLocation target = CopyIn(folder, queryId, ".txt");
            ForceNonexistence(target);
            // Made exclusively: nothing another process put at the name meanwhile is written.
            CreateFile(target, UnixPlatform::FileCreatingInfo{cCopyFileMode});
            sink_.emplace();
            receiver_ = &(*sink_)(target);
        } catch (...) {
            // The report goes without its copy.
            sink_.reset();
            receiver_ = &DataReceiver::Ignore();
        }
    }
    DataReceiver* Receiver() const { return receiver_; }

private:
    std::optional<FileAppendingDataSink> sink_;
    DataReceiver* receiver_ = &DataReceiver::Ignore();
};

// The post's stop callback: the worker's stop check, whose throw means stop.
class ReportStop final : public GetStopFunctor {
public:
    explicit ReportStop(FastReportServices& services) : services_(services) {}
    bool GetStop() override {
        try {
            return services_.StopRequested();
        } catch (...) {
            return true;
        }
    }

private:
    FastReportServices& services_;
};

} // namespace

std::string FastReportCopyName(std::uint32_t queryId, const char* extension) {
    return ReportCopyName(queryId, std::string("_fe") + extension);
}

FastEvalReportManager& FastEvalReportManager::The() {
    static FastEvalReportManager manager;
    return manager;
}

void FastEvalReportManager::ResetState() {
    m_sendInTheClearOneTime = false;
    m_resendInClear = true;
    encryptionAnnounced = cleartextAnnounced = false;
}

bool FastEvalReportManager::SendChanges(const FastQuery& query, FastEvaluationManagerData& data,
                                        FastReportServices& services) {
    FastEvaluationLog& log = *data.log;
    log.LogDebugMessage("QueryReportManager: Entering Reporting Logic.");
    if (query.answers.empty()) {
        log.LogDebugMessage("QueryReportManager: Not sending report because there is no answer.");
        return false;
    }
    const bool sent = SendChangesOnce(query, data, services);
    if (!sent && services.HasRestartCommand())
        log.LogDebugMessage("QueryReportManager: Report aborted with restart command pending");
    return sent;
}

bool FastEvalReportManager::DesiredEncryptReport(std::uint32_t policy,
                                                 const FastEvaluationManagerData& data) const {
    return policy == cEncryptionRequired ||
           (policy == cEncryptionOptional && !m_sendInTheClearOneTime && data.fastEvalCompatible);
}

bool FastEvalReportManager::AbortReport(FastReportServices& services) const {
    return services.StopRequested() || services.HasRestartCommand();
}

bool FastEvalReportManager::SendChangesOnce(const FastQuery& query, FastEvaluationManagerData& data,
                                            FastReportServices& services) {
    FastEvaluationLog& log = *data.log;
    const std::vector<QuestionAnswer> answers = query.answers;
    if (answers.empty()) return false;
    const std::uint32_t policy = data.reportEncryption;
    if (policy == cEncryptionRequired && !data.fastEvalCompatible) {
        log.LogDebugMessage("QueryReportManager: Not sending report; encryption required and "
                            "server is not compatible.");
        return false;
    }
    if (policy == cEncryptionNone) m_sendInTheClearOneTime = false;

    AutoX509 encryption;
    if (DesiredEncryptReport(policy, data)) {
        try {
            if (data.encryptionCertificate.Get() == nullptr) throw InvalidEncryptionCertificate();
            encryption = AutoX509(Crypto().X509_dup(data.encryptionCertificate.Get()));
            if (encryption.Get() == nullptr) throw InvalidEncryptionCertificate();
            Crypto().ERR_clear_error();
            if (!encryptionAnnounced) {
                encryptionAnnounced = true;
                log.LogMessage("QueryReportManager Encryption: reports encrypted");
            }
        } catch (...) {
            encryption = AutoX509();
            if (policy == cEncryptionRequired) {
                log.LogMessage("QueryReportManager Encryption: encryption required and no "
                               "certificate; report not sent");
                return false;
            }
            if (!cleartextAnnounced) {
                cleartextAnnounced = true;
                log.LogMessage("QueryReportManager Encryption: optional encryption with no "
                               "certificate; reports in cleartext");
            }
        }
    }
    m_sendInTheClearOneTime = false;

    const HashAlgorithms algorithms = AllowableHashAlgorithms::The().GetSignatureAlgorithms();
    if (algorithms.empty()) {
        log.LogDebugMessage("QueryReportManager: Not sending report; No valid signing algorithm.");
        return false;
    }
    try {
        const PlainCarbonCopy copy(data.carbonCopyFolder, query.id);
        const ClientAuthenticationCredentials& credentials = data.authHandler.ClientCredentials();
        ReportCredentials reportCredentials;
        reportCredentials.encryptionCertificate = encryption.Get();
        if (data.fastEvalCompatible && credentials.privateKey.Get() != nullptr &&
            credentials.certificate.Get() != nullptr) {
            reportCredentials.signingCertificate = credentials.certificate.Get();
            reportCredentials.signingKey = credentials.privateKey.Get();
        }
        reportCredentials.digestName =
            UTF8ToStd((data.fastEvalCompatible
                           ? AllowableHashAlgorithms::StrongestHashAlgorithmFromList(algorithms)
                           : AllowableHashAlgorithms::WeakestHashAlgorithmFromList(algorithms))
                          .Ref());
        ReportFile report(true, FileLocation(), data.apparentServerDate, true, reportCredentials,
                          copy.Receiver());
        if (AbortReport(services)) return false;
        report.AddFastQuestionsHeader(query.id, data.computerId);
        if (AbortReport(services)) return false;
        try {
            std::uint64_t number = 0;
            for (const QuestionAnswer& answer : answers) {
                ++number;
                const auto line = [&](std::string_view kind, const std::string& value) {
                    report.AddFastQuestionAnswer(number, kind,
                                                 ConstData(value.data(), value.size()));
                };
                const std::vector<AnswerValue>& values = answer.values;
                if (values.empty()) {
                    line("i", "string");
                    line("", "");
                } else if (values.size() == 1 && values[0].isError) {
                    line("e", values[0].text);
                } else if (values.size() == 1) {
                    line("i", "string");
                    line("", values[0].text);
                } else {
                    line("m", "");
                    line("i", "string");
                    for (const AnswerValue& value : values)
                        line(value.isError ? "me" : "m", value.text);
                }
            }
        } catch (const OpenSSLError&) {
            throw;
        } catch (...) {
            std::string message;
            try {
                message = UTF8ToStd(FileErrorMessage::GetErrorMessage());
            } catch (...) {
            }
            log.LogMessage("QueryReportManager: Error building dravin relevance for report: " +
                           message);
            log.LogDebugMessage("QueryReportManager: Error reporting Dravin state.");
            throw FileIOError(0);
        }
        report.ReportEnd();
        if (AbortReport(services)) return false;
        const bool posted =
            PostReport(report, data, encryption.Get() != nullptr, query.id, services);
        m_resendInClear = true;
        return posted;
    } catch (const OpenSSLError& error) {
        log.LogMessage(std::string("QueryReportManager: Openssl error while building report: ") +
                       error.what());
        if (encryption.Get() != nullptr && policy == cEncryptionOptional) {
            m_sendInTheClearOneTime = true;
            if (m_resendInClear) {
                m_resendInClear = false;
                return SendChangesOnce(query, data, services);
            }
        }
        m_resendInClear = true;
        return false;
    } catch (...) {
        std::string message;
        try {
            message = UTF8ToStd(FileErrorMessage::GetErrorMessage());
        } catch (...) {
        }
        if (message.empty())
            log.LogMessage("QueryReportManager: Error building or posting report.");
        else
            log.LogMessage("QueryReportManager: Error building or posting report: " + message);
        m_resendInClear = true;
        return false;
    }
}

bool FastEvalReportManager::PostReport(const ReportFile& report, FastEvaluationManagerData& data,
                                       bool encrypted, std::uint32_t queryId,
                                       FastReportServices& services) {
    FastEvaluationLog& log = *data.log;
    log.LogDebugMessage("QueryReportManager - Attempting to post report");
    const URL url(StdToUTF8Ref(data.reportUrl));
    if (!DoUploadFile(url, report.WorkFile(), data, services)) {
        log.LogDebugMessage("QueryReportManager - Post Report Failure.");
        return false;
    }
    log.LogMessage(std::string(encrypted ? "Encrypted " : "") +
                   "Tarnel Query Report of query with id " + std::to_string(queryId) +
                   " posted successfully");
    if (encrypted && !data.carbonCopyFolder.IsEmpty())
        CarbonCopyEncryptedReport(report.WorkFile(), data.carbonCopyFolder, queryId, log);
    log.LogDebugMessage("QueryReportManager - report sent successfully.");
    return true;
}

bool FastEvalReportManager::DoUploadFile(const URL& url, const FileLocation& file,
                                         FastEvaluationManagerData& data,
                                         FastReportServices& services) {
    if (url.UText().IsEmpty()) return false;
    Download download(URLPath(url.UText()), file);
    PostHeaderHandler headers;
    headers.contentType = "application/x-tarnel-ridezevi-query";
    if (services.HasRestartCommand()) return false;
    services.StopRequested();
    ReportStop stop(services);
    unsigned long long bytes = 0;
    const TransportStatus status =
        download.DoDownload(FileLocation(), bytes, false, headers, data.authHandler, nullptr, stop);
    data.log->LogDebugMessage("QueryReportManager DoUploadFile: " +
                              UTF8ToStd(data.authHandler.Scheme()) + " authentication used.");
    const std::string value = headers.Status();
    if (status.GetSuccess() && StatusSaysOne(value)) return true;
    data.log->LogMessage("QueryReportManager: Error posting report to: '" + UTF8ToStd(url.UText()) +
                         "' (" + UTF8ToStd(status.GetText().Ref()) + ")");
    if (!value.empty()) data.log->LogDebugMessage(value);
    return false;
}

void FastEvalReportManager::CarbonCopyEncryptedReport(const FileLocation& report,
                                                      const FileLocation& folder,
                                                      std::uint32_t queryId,
                                                      FastEvaluationLog& log) {
    try {
        EnsureCopyFolder(folder);
        const FileLocation target = CopyIn(folder, queryId, ".enc");
        // Only a new name is written, made exclusively and the agent's own; an existing copy
        // stays.
        FileWritingPath copy;
        try {
            copy.OpenNew(target, cCopyFileMode);
        } catch (const FileIOError&) {
            return;
        }
        try {
            const UnixPlatform::FileReadingPath posted(report, false);
            FileWriter writer(copy, 0);
            std::vector<std::uint8_t> block(64 * 1024);
            ReadWholeFile(Data(block.data(), block.size()), posted,
                          [&writer](ConstData chunk) { writer << chunk; });
        } catch (const std::exception&) {
            log.LogDebugMessage("QueryReportManager: Retry error, attempt 1 failed for CopyFile (" +
                                UTF8ToStd(report.PathRef()) + " ," + UTF8ToStd(target.PathRef()) +
                                ")");
        }
    } catch (...) {
        // A copy that cannot be made leaves the report posted.
    }
}
