// FastQuery: one server-pushed query as the agent holds it: its id from the notification, the
// fields and questions read from its signed document, and the answers evaluation gives it. The
// errors of reading that document live here too.
#pragma once

#include "agent/eval/childworker/QuestionAnswer.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>
#include <string>
#include <vector>

struct FastQuery {
    // Set from the notification before the document is read.
    std::uint32_t id = 0;
    // UTF-8 texts of the document's fields.
    std::string issuerName;
    std::string issuerIsMasterOperator;
    std::vector<std::string> applicabilityExpressions;
    std::vector<std::string> questions;
    // Empty after reading; one per evaluated expression.
    std::vector<QuestionAnswer> answers;
    std::string clientContext;
    // Progress of a query evaluated in the agent's own context: 0 applicability, 1 questions,
    // 2 closed.
    std::uint32_t stage = 0;

    // Exactly "1"; any other text, the empty one included, is false.
    bool IsForMasterOperator() const { return issuerIsMasterOperator == "1"; }
    bool IsForLocalClient() const { return clientContext == "1"; }
};

// A level of the document has the wrong content type, or none.
class InvalidQuestionFormat : public DebuggableException {};

// The document's id is missing or is not the one the notification announced.
class InvalidQuestionID : public ExceptionPL {
public:
    InvalidQuestionID()
        : ExceptionPL("Question ID returned from the server is different from the one received "
                      "by the notification") {}
};
