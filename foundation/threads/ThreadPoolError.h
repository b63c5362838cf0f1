// ThreadPoolError: a thread could not be started.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class ThreadPoolError : public DebuggableException {};
