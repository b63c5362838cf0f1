// The registration's apparent server date, which the last command time takes when a command is
// found pending.
#include "agent/client/evaluation/ClientEvaluationServices.h"

#include "agent/registration/RegistrationManager.h"

Instant ClientEvaluationServices::ApparentServerDate() {
    return RegistrationManager::The().GetApparentServerDate();
}
