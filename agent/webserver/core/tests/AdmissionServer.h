// Test support: an HTTPS server whose admission answer the test chooses (every request is
// admitted unless the test says otherwise).
#pragma once

#include "agent/webserver/core/HTTPServer.h"

#include <memory>

class AdmissionServer : public HTTPServer {
public:
    using HTTPServer::HTTPServer;
    RequestAllowedErrorCode admission = RequestAllowed;

protected:
    RequestAllowedErrorCode AllowRequest(const std::shared_ptr<HTTPRequestParameters>&,
                                         HTTPPlugIn*) override {
        return admission;
    }
};
