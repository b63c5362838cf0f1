// xovk with an evaluator that fails, for the tests of the message box: the evaluation reports
// failure, or raises when XOVK_TEST_EVALUATION is "raise".
#include "tools/query/xovk/XOVKWindow.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

bool FailingEvaluation(const FileLocation&, const FileLocation&, bool, bool, bool, bool) {
    const char* how = std::getenv("XOVK_TEST_EVALUATION");
    if (how && std::strcmp(how, "raise") == 0) throw std::runtime_error("evaluation failed");
    return false;
}

} // namespace

int main(int argc, char** argv) {
    XOVK::SetFileEvaluator(FailingEvaluation);
    return RunXOVK(argc, argv);
}
