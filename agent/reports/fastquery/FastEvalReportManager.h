// FastEvalReportManager: the report of one answered fast query. It builds a report file in the
// fast-query form ("__fasteval_report"), signed with the agent's client credentials when the
// server takes that and encrypted for the deployment as the report-encryption setting asks,
// posts it to the report URL, and keeps local carbon copies when a folder is configured (the
// plain text as "{id:08x}_fe.txt", the posted encrypted file as "{id:08x}_fe.enc"). A failed
// report is not retried later; its messages go to the fast-evaluation log. Worker thread only.
#pragma once

#include "agent/eval/fastquery/FastQuery.h"
#include "agent/eval/fastquery/FastQueryServices.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

class ReportFile;

// What the report reaches of the agent beyond its record.
class FastReportServices {
public:
    virtual ~FastReportServices() = default;
    virtual bool HasRestartCommand() = 0;
    // The worker's stop check: throws when the worker is asked to pause or shut down.
    virtual bool StopRequested() = 0;
};

class FastEvalReportManager {
public:
    static FastEvalReportManager& The();

    // Builds and posts the report of `query`; true when the relay accepted it.
    bool SendChanges(const FastQuery& query, FastEvaluationManagerData& data,
                     FastReportServices& services);

    // The process-wide state between reports (for tests): resend-in-clear allowed, nothing sent
    // in the clear once, nothing announced.
    void ResetState();

private:
    bool SendChangesOnce(const FastQuery& query, FastEvaluationManagerData& data,
                         FastReportServices& services);
    bool PostReport(const ReportFile& report, FastEvaluationManagerData& data, bool encrypted,
                    std::uint32_t queryId, FastReportServices& services);
    bool DoUploadFile(const URL& url, const FileLocation& file, FastEvaluationManagerData& data,
                      FastReportServices& services);
    void CarbonCopyEncryptedReport(const FileLocation& report, const FileLocation& folder,
                                   std::uint32_t queryId, FastEvaluationLog& log);
    bool DesiredEncryptReport(std::uint32_t policy, const FastEvaluationManagerData& data) const;
    bool AbortReport(FastReportServices& services) const;

    bool m_sendInTheClearOneTime = false;
    bool m_resendInClear = true;
    bool encryptionAnnounced = false;
    bool cleartextAnnounced = false;
};

// The name of a fast-query copy: the id as eight lowercase hexadecimal digits, "_fe" and the
// extension: 255 and ".txt" give "000000ff_fe.txt".
std::string FastReportCopyName(std::uint32_t queryId, const char* extension);
