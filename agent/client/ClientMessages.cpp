// The debug-log messages of the agent's initialisation and of the sites from the masthead.
#include "agent/client/ClientMessages.h"

#include "agent/control/log/EMsg.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"

namespace ClientMessages {

void DebugLine(std::string_view text) {
    ::DebugMessage(text);
}

void GenericLine(const UStringRef<UTF8>& category, const UStringRef<UTF8>& message,
                 std::uint32_t level) {
    ::GenericMessage(UTF8ToStd(category), UTF8ToStd(message), level);
}

void Running() {
    ::SetStateRunning();
}

// The leading `::` matters in every function here that shares its name with the debug log's:
// without it the call would find this namespace's own function and recurse without end.
void FailedToLoadActionSite() {
    ::FailedToLoadActionSite();
}

void FailedToLoadSite(std::string_view site, std::string_view url) {
    ::FailedToLoadSite(site, url);
}

void MastheadNotRelevant() {
    ::MastheadNotRelevant();
}

void MastheadNotRelevant(std::string_view site, std::string_view url) {
    ::MastheadNotRelevant(site, url);
}

void MastheadIncompatible() {
    ::MastheadIncompatible();
}

void MastheadInvalidSignature() {
    ::MastheadInvalidSignature();
}

void MastheadInvalidSignature(std::string_view text) {
    ::MastheadInvalidSignature(text);
}

void MastheadLoadFailure() {
    ::MastheadLoadFailure();
}

void ReplaceMastheadFailed() {
    ::ReplaceMastheadFailed();
}

// Call this only while an exception is being handled: a bare `throw` with none in flight ends the
// process through std::terminate.
void ReportSiteFailure() {
    try {
        // Handlers are tried from top to bottom, so a kind derived from another must stand above
        // it. `class` in each handler names the exception type, which the message function of the
        // same name would otherwise hide.
        throw;
    } catch (const class ::DiskFullError&) {
        ::DiskFullError();
    } catch (const class ::FilePermissionError&) {
        ::FilePermissionError();
    } catch (const class ::FileIOError&) {
        ::FileIOError();
    } catch (const class ::FormatError&) {
        ::FormatError();
    } catch (...) {
        ::UnexpectedError();
    }
}

} // namespace ClientMessages
