// The registry's well-known types as the nodes that produce truth values and counts need them:
// the current engine context's boolean and integer types. A vocabulary that lacks one cannot
// bind such a node: OperationNotDefined names the missing type.
#pragma once

class GuardType;

const GuardType& RegisteredBooleanType();
const GuardType& RegisteredIntegerType();
