// MissingRequiredService: a service that the running agent needs is not installed. The start-up
// check raises it (RequiredServices.h), and so does a seam that is reached while its service is
// missing; it names the service.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <string>

class MissingRequiredService : public DebuggableException {
public:
    explicit MissingRequiredService(std::string name);

    const std::string& Name() const { return name_; }
    // "Required service not installed: " and the name.
    const char* what() const noexcept override { return text_.c_str(); }
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string name_;
    std::string text_;
};
