// FastEvaluationWorker: the fast-query worker as the worker set-up configures it. The settings
// reach it while it is paused; Resume lets it work with them.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PKCS7SignatureSet;

class FastEvaluationWorker {
public:
    virtual ~FastEvaluationWorker() = default;
    virtual void SetComputerId(std::uint64_t id) = 0;
    virtual void SetReportUrl(const std::string& url) = 0;
    virtual void SetRelayUrl(const std::string& url) = 0;
    virtual void SetCarbonCopyLocation(const FileLocation& folder) = 0;
    virtual void SetFastEvalCompatible(bool compatible) = 0;
    // The report-encryption setting: 0 required, 1 optional, 2 none.
    virtual void SetReportEncryption(std::uint32_t encryption) = 0;
    // Ownership passes to the worker.
    virtual void SetEncryptionCertificate(AutoX509 certificate) = 0;
    // The verified signatures of the action-site masthead, which query documents are read under.
    virtual void SetMastheadSignatures(std::shared_ptr<const PKCS7SignatureSet> signatures) = 0;
    virtual void SetStorageLocation(const FileLocation& folder) = 0;
    virtual void SetApparentServerDate(Instant date) = 0;
    virtual void SetAuthHandler(const AuthenticationHandler& handler) = 0;
    virtual void SetClientAuthenticationCredentials(const ClientAuthenticationCredentials&) = 0;
    virtual void SetAdministrators(const std::vector<std::string>& names) = 0;
    virtual void SetOvkIdleTimeout(std::uint32_t milliseconds) = 0;
    virtual void SetOvkBudgetingValues(std::uint32_t sleep, std::uint32_t work,
                                       std::uint32_t interruptSeconds) = 0;
    virtual void SetOperatorMaxQueryTime(std::uint32_t masterOperator,
                                         std::uint32_t nonMasterOperator) = 0;
    virtual bool Resume(unsigned long seconds) = 0;
};
