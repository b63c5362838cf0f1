// StopRequest's home, with the registration of its exception copier.
#include "agent/eval/evaluator/Interruptor.h"

#include "foundation/text/errors/ExceptionCopier.h"

StopRequest::~StopRequest() = default;

namespace {
const ExceptionCopierRegistration<StopRequest> stopRequestCopier;
} // namespace
