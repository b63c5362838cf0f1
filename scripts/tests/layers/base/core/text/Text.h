#pragma once
#include "base/core/bytes/Bytes.h"
int Text();
