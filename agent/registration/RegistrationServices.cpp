// The default registration services: the agent's logs, the real clocks and nothing else.
#include "agent/registration/RegistrationServices.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/settings/PlatformOptions.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/platformhelpers/ComputerName.h"
#include "foundation/text/streams/StringReceiver.h"

#include <sys/time.h>
#include <time.h>

namespace {

RegistrationServices* gPluggedRegistrationServices = nullptr;

// The monotonic clock when the system has one, else the real-time clock; chosen once.
clockid_t ChosenMillisecondClock() {
    static const clockid_t chosen = [] {
        timespec probe{};
        return ::clock_gettime(CLOCK_MONOTONIC, &probe) == 0 ? CLOCK_MONOTONIC : CLOCK_REALTIME;
    }();
    return chosen;
}

} // namespace

void RegistrationServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

void RegistrationServices::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

std::uint32_t RegistrationServices::LogDetail() {
    return EMsg::GetLogDetail();
}

void RegistrationServices::RelaySelectMessage(std::string_view text) {
    ::RelaySelect(text);
}

void RegistrationServices::MissingRegistrationUrlMessage() {
    ::MissingRegistrationUrl();
}

void RegistrationServices::RegistrationFailedMessage() {
    ::RegistrationFailed();
}

void RegistrationServices::UnregisteredMessage() {
    ::Unregistered();
}

Instant RegistrationServices::Now() {
    return Instant::Now();
}

std::uint64_t RegistrationServices::MonotonicMilliSeconds() {
    timespec now{};
    ::clock_gettime(ChosenMillisecondClock(), &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void RegistrationServices::CertificateRefreshIntervals(TimeInterval& validity,
                                                       TimeInterval& refreshBefore) {
    const CertificateRefreshSettings settings(UnixPlatform::ActionMasthead());
    validity = settings.clientCertificateValidity;
    refreshBefore = settings.refreshBefore;
}

bool RegistrationServices::SetSystemClock(std::int64_t seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    return ::settimeofday(&value, nullptr) == 0;
}

std::string RegistrationServices::ComputerName() {
    const ::ComputerName name;
    const auto text = name.Ref();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

std::string RegistrationServices::EncryptForCaCertificate(std::string_view text) {
    try {
        const ClientAuthenticationCredentials held =
            ClientAuthentication::The().GetClientAuthenticationCredentials();
        if (!held.caCertificate.Get()) return {};
        AutoX509Stack recipients = CreateX509Stack();
        PushX509(recipients, held.caCertificate.Get());
        std::string envelope;
        StringReceiver output(envelope);
        PKCS7Encryptor encryptor;
        StartReceiveAndEnd(encryptor(output, recipients.Get(), Crypto().EVP_aes_256_cbc()),
                           ConstData(text));
        return UTF8ToStd(Base64EncodeU(ConstData(std::string_view(envelope))).Ref());
    } catch (const std::exception&) {
        return {};
    }
}

void RegistrationServices::BalanceCpuBudget() {
    ClientCpuBudget::The().Balance();
}

RegistrationServices& Registration() {
    static RegistrationServices defaults;
    return gPluggedRegistrationServices ? *gPluggedRegistrationServices : defaults;
}

void SetRegistrationServices(RegistrationServices* services) {
    gPluggedRegistrationServices = services;
}
