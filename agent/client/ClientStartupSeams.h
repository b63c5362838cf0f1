// The two calls of the start-up that tests replace: the agent's initialisation and what undoes
// it. The start-up and the stop routines call them through here; by default they are Initialize
// and Uninitialize.
#pragma once

namespace ClientStartupSeams {

bool Initialize();
void Uninitialize();
// Replaces both (null: back to the agent's own).
void SetInitialisation(bool (*initialize)(), void (*uninitialize)());

} // namespace ClientStartupSeams
