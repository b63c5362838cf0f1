// EvalProcessTable: the one registration, made during static initialisation.
#include "agent/eval/context/EvalProcessTable.h"

namespace {

// Constant-initialised, so a registration made during static initialisation is never undone by
// this unit's own initialisation.
constinit const EvalProcessTable* registered = nullptr;

} // namespace

const EvalProcessTable* EvalProcessTable::Registered() {
    return registered;
}

void EvalProcessTable::Register(const EvalProcessTable* table) {
    registered = table;
}
