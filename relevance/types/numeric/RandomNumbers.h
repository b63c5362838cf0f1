// Random numbers for relevance content, drawn from the secure random source of the current
// inspector context's crypto side (OpenSSLCryptoInspectorContext). Every function throws
// NoInspectorContext when the current context has no crypto side. Nothing is cached: every
// evaluation draws anew.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/FloatingPoint.h"

// Any 64-bit pattern, negative numbers included.
integer RandomInteger();
// Uniformly from 0 to n, or from n to 0 when n is negative; NoSuchObject for the least integer.
integer RandomIntegerFromOneSidedRange(Of, const integer& n);
// A draw scaled onto [low, high]: the draw taken as signed, plus 2^63, times (high - low),
// divided by 2^64, plus low. The floating-point exception flags are cleared afterwards.
double RandomFloatingPointGenerator(double low, double high);
// A draw from 0 to 1 with the threshold 10^-15 and no flags.
floating_point RandomFloatingPoint();
