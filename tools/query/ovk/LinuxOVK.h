// LinuxOVK: ovk's command line, read into what the drivers need, and the three drivers: the
// interactive one (questions typed on standard input), the file one (question files in
// command-line order) and the co-process one (fast queries from the agent over the child-worker
// pipes).
#pragma once

#include <string>
#include <utility>
#include <vector>

class EvalContext;
class OVKEvalContext;

class LinuxOVK {
public:
    LinuxOVK(std::vector<std::string> inputFiles, bool showTypes, bool timing,
             std::string outputFile)
        : inputFiles(std::move(inputFiles)), showTypes(showTypes), timing(timing),
          outputFile(std::move(outputFile)) {}

    // Interactive: one question per line of standard input until its end. Answers whether
    // all of standard input was read and every answer written; a failure is reported on
    // standard error.
    bool Evaluate(EvalContext* context);
    // The input files, in order; the arguments are not read (the object holds the file names).
    // Answers whether every file was read and every answer written; a file that cannot be read
    // is reported on standard error and the others are still answered.
    bool Evaluate(int argc, char** argv, EvalContext* context);
    // Serves the agent on descriptors 0 and 1 until it says goodbye, the protocol's idle time-out
    // expires or the conversation fails; never raises.
    void EvaluateAsCoprocess(OVKEvalContext* context);

    const std::vector<std::string>& InputFiles() const { return inputFiles; }
    bool ShowTypes() const { return showTypes; }
    bool Timing() const { return timing; }
    // As given on the command line; empty for standard output.
    const std::string& OutputFile() const { return outputFile; }

private:
    // The names as given on the command line, in its order.
    std::vector<std::string> inputFiles;
    bool showTypes;
    bool timing;
    std::string outputFile;
};
