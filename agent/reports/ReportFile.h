// ReportFile: the writer of one report, a line-oriented text document (CR LF line endings) that
// tells the server the computer's identity, the state of content messages per site, the results
// of retrieved properties and analyses, and the answers to server-pushed queries:
//
//     ResultsMessageVersion: 1.4          file header (regular report)
//     ComputerID: 12345
//     ...
//     ReportEncoding: UTF-8
//                                         empty line ends a header block
//     ===                                 a section: boundary line, header block, body
//     SiteName: ...
//     ...
//     =12                                 state lines, result lines or copied files
//     ===                                 the final boundary (none in a fragment)
//
// The report is built in a work file in the data folder ("__report", or "__fasteval_report" for
// a fast-query report). On its way there the text passes through a stack of writers: a 512-byte
// bufferer, a tee whose second output is the caller's copy receiver (which so sees the plain
// text), and the file chain, which signs (S/MIME), compresses and encrypts (PKCS#7) as the given
// certificates ask, and ends in the file sink. The work file is deleted when the ReportFile is
// destroyed: a caller that keeps it moves it away first.
//
// The question-result merges that keep report sequence numbers (QuestionResults.cpp) are members
// too: they write through the same stack.
#pragma once

#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "agent/reports/ReportedPropertyList.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/reportseq/DataBufferer.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataTee.h"
#include "foundation/text/versions/ManyVersion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file given to AddFile starts with a NUL byte; nothing of it was written.
class BadReportComponent : public DebuggableException {};
// A column-definition or results file is malformed (a definition line read as nothing, a result
// line without a property id); the results file is left as it was.
class MalformedQuestionFile : public DebuggableException {};
// A report was given a certificate but no envelope writer is installed for it.
class NoReportEnvelopeWriter : public DebuggableException {};

// What a section header tells of a site.
struct ReportSiteHeader {
    std::string name;
    std::uint32_t version = 0;
    ManyVersion manyVersion;
    // The site's locator with its percent-escapes decoded.
    std::string locatorDecoded;
};

// The certificates and key of a report's file chain; each is used, not taken over, and must
// outlive the report. Null members are "none".
struct ReportCredentials {
    X509* encryptionCertificate = nullptr;
    X509* signingCertificate = nullptr;
    EVP_PKEY* signingKey = nullptr;
    std::string digestName;
};

class ReportFile {
public:
    // A regular report in "__report" with the sequence range [rangeStart, rangeEnd]; `copy`
    // (null: none) receives the plain text. `epoch` names the file whose first line becomes
    // "ActionSiteEpoch"; it must outlive the report. Throws NoReportEnvelopeWriter when a
    // certificate asks for an envelope the installed services cannot make.
    ReportFile(const FileLocation& epoch, std::uint32_t rangeStart, std::uint32_t rangeEnd,
               Instant date, bool version14, const ReportCredentials& credentials,
               DataReceiver* copy);
    // A fast-query report ("__fasteval_report" when `fast`, else "__report"); range 0 to 0.
    ReportFile(bool fast, const FileLocation& epoch, Instant date, bool version14,
               const ReportCredentials& credentials, DataReceiver* copy);
    // A fragment: plain text straight into "__report", created at once, with no file header.
    ReportFile(const FileLocation& epoch, std::uint32_t rangeStart, std::uint32_t rangeEnd,
               Instant date);
    // Closes and deletes the work file.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Opens the work file new or as new, starts the stack and sets the changed flag.
    void CreateReportFile();
    // Each writes the file header (creating the work file) when the work file is not open yet.
    void AddFileHeader();
    void AddSiteHeader(const ReportSiteHeader& site);
    void AddQuestionResultsHeader(const ReportSiteHeader& site, bool actionResults);
    // "DravinContext" with the id, or "SiteSubType: RetrievedProperties" for id 0.
    void AddActivatedAnalysisResultsHeader(const ReportSiteHeader& site, std::uint64_t analysisId);
    // The fast-query file header with the caller's computer id.
    void AddFastQuestionFileHeader(std::uint64_t computerId);
    void AddFastQuestionsHeader(std::uint64_t queryId, std::uint64_t computerId);

    // One state line ("+"/"-" differences, "="/"!" absolute); the caller wrote the section
    // header.
    void AddDravinStateDiff(std::uint64_t id, bool relevant);
    void AddDravinStateAbsolute(std::uint64_t id, bool relevant);
    // The same from the message's content id and relevant flag.
    void AddDravinStateDiff(const MessageLocation& location);
    void AddDravinStateAbsolute(const MessageLocation& location);
    // One answer line: number, kind text, ": ", value, CR LF.
    void AddFastQuestionAnswer(std::uint64_t number, std::string_view kind, ConstData value);
    // The file's bytes, unchanged; BadReportComponent (nothing written) when it starts with a
    // NUL byte. Writes the file header first when the work file is not open.
    void AddFile(const FileLocation& location);

    // The final boundary, then ends the stack and closes the work file; nothing when not open.
    void ReportEnd();
    // Ends the stack and closes the work file without a boundary; nothing when not open.
    void ReportClose();

    // ---- Question results and report sequence numbers ----

    // Gives every property of `newResults` that is new or changed against `oldResults` the
    // range end as its report sequence number, and marks timed values seen.
    void UpdatePropertyReportSequenceNumbers(ReportedPropertyList& list,
                                             const FileLocation& newResults,
                                             const FileLocation& oldResults);
    // Writes the result lines of the properties inside the sequence range, and an unchanged
    // line ("{id}u: ") for statistical properties the server already has.
    void AddQuestionResultsDifferences(const FileLocation& results, ReportedPropertyList& list);
    // Drops from `results` the lines of properties whose column definitions differ between
    // `newDefinitions` and `oldDefinitions` (through `temporary`). Nothing when `results` does
    // not exist or no definition changed. MalformedQuestionFile for a bad file, `results` then
    // unchanged.
    static void PurgeRevisedQuestionResults(const FileLocation& newDefinitions,
                                            const FileLocation& oldDefinitions,
                                            const FileLocation& results,
                                            const FileLocation& temporary);

    bool Changed() const noexcept { return changed_; }
    bool IsOpen() const noexcept { return path_.IsOpen(); }
    std::uint32_t RangeStart() const noexcept { return rangeStart_; }
    std::uint32_t RangeEnd() const noexcept { return rangeEnd_; }
    const FileLocation& WorkFile() const noexcept { return workFile_; }

private:
    ReportFile(const UStringRef<UTF8>& workName, const FileLocation& epoch,
               std::uint32_t rangeStart, std::uint32_t rangeEnd, Instant date, bool version14);
    void BuildStack(const ReportCredentials& credentials, DataReceiver* copy);
    void EnsureFileHeader();
    void WriteFileHeader(bool fast, std::uint64_t computerId);
    void WriteSiteLines(const ReportSiteHeader& site);
    void WriteHeaderLine(std::string_view name, std::string_view value);
    void WriteHeaderLine(std::string_view name, std::uint64_t value);
    void WriteStateLine(std::string_view state, std::uint64_t id);
    void Write(std::string_view text);
    void Write(ConstData bytes);
    std::string EpochValue() const;
    std::string ComputerNameForReport() const;
    void EndStack();

    FileLocation workFile_;
    const FileLocation* epoch_;
    FileWritingPath path_;
    bool changed_ = false;
    std::uint32_t rangeStart_;
    std::uint32_t rangeEnd_;
    Instant date_;
    bool version14_;

    CompressedFileWriter compressor_;
    std::unique_ptr<EncryptedFileWriter> encryptor_;
    std::unique_ptr<SignedDataWriter> signer_;
    FileDataSink sink_;
    DataTee2 tee_;
    DataBufferer<512> bufferer_;
    DataReceiver* top_ = nullptr;
};
