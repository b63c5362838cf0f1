// StopRequest's home, with the registration of its exception copier.
#include "agent/eval/questions/Interruptor.h"

#include "foundation/errors/ExceptionCopier.h"

StopRequest::~StopRequest() = default;

namespace {
const ExceptionCopierRegistration<StopRequest> stopRequestCopier;
} // namespace
