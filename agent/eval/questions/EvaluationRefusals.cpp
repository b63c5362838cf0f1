// Out-of-line destructors, so that each class has one home for its type information.
#include "agent/eval/questions/EvaluationRefusals.h"

CannotEvaluateNow::~CannotEvaluateNow() = default;
TooManyDatasources::~TooManyDatasources() = default;
