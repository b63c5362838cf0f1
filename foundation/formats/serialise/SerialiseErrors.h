// The failures of the in-memory integer codec: a fixed range has too few bytes left for the value.
// Stream readers that run short throw NoMoreData (DataReader.h) instead, and impossible lengths
// and counts throw RequiredValueWouldOverflow.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// An output range has fewer bytes left than the value needs.
class DataTooSmall : public DebuggableException {};

// An input range has fewer bytes left than the value needs.
class ConstDataTooSmall : public DebuggableException {};
