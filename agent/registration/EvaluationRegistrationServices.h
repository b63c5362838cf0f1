// The control loop's share of the registration's services: a relay selection disturbs the
// running evaluation cycle, an agent that holds its authentication certificate has the gather
// manager create its mailbox site, and relevance is evaluated in the agent's inspector context
// through the evaluation the start-up hands over. The agent's own registration services derive
// from it for the rest.
#pragma once

#include "agent/registration/RegistrationServices.h"

#include <string>
#include <string_view>

class EvaluationRegistrationServices : public RegistrationServices {
public:
    // Evaluates an expression, appending every result to `out`; false when it does not evaluate.
    using Evaluation = bool (*)(std::string_view expression, std::string& out);

    explicit EvaluationRegistrationServices(Evaluation evaluation) : evaluation(evaluation) {}
    void SetEvaluation(Evaluation newEvaluation) { evaluation = newEvaluation; }

    void SetEvaluationCycleFlag() override;
    void CreateMailbox() override;
    bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) override;

private:
    Evaluation evaluation;
};

// Plugs EvaluationRegistrationServices in as the registration's services, evaluating relevance
// with `evaluation`.
void InstallEvaluationRegistrationServices(EvaluationRegistrationServices::Evaluation evaluation);
