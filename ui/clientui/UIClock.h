// UIClock: where the program's logic reads the present. The program reads the wall clock
// (Instant::Now); tests hand their own clock in.
#pragma once

#include "foundation/core/time/Instant.h"

#include <functional>

using UIClock = std::function<Instant()>;
