// OVKRun: the objects that one run of an ovk driver owns, built in the order they depend on
// each other: the output, the message maker, the guard receiver, the asker, the questioner and
// the catalogue's visitor. Members are destroyed in reverse order, so the visitor writes the
// catalogue first, while everything else still exists.
#pragma once

#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/QuestionAsker.h"
#include "agent/eval/questions/Questioner.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "tools/query/dump/CoutLineReceiver.h"
#include "tools/query/dump/OVKExpressionVisitor.h"

#include <string>

class EvalContext;

struct OVKRun {
    // `outputFile` as the command line gave it; empty means standard output.
    OVKRun(const std::string& outputFile, EvalContext* context);

    // Switches the inspector catalogue on when the environment asks for it and makes the visitor
    // the asker's. A failure is reported in an "E: " line and the run goes on without it.
    void SwitchOnCatalogue();
    // Binds the asker and the questioner to the output; errors are shown and questions evaluated.
    void Bind(bool timing, bool showTypes);
    // Gives the questioner one piece of text followed by a line break.
    void FeedLine(ConstData text);
    // Flushes and closes the output, and flushes standard output when the answers went to a
    // file; answers whether everything was written (a failure is reported on standard error).
    bool Close();

    CoutLineReceiver output;
    ExpressionMessageMaker messages;
    ovkGuardReceiver guard;
    QuestionAsker asker{false};
    Questioner questioner;
    OVKExpressionVisitor visitor;
};

// Refreshes the process table's usage-statistics configuration from the global storage folder.
void RefreshUsageStatistics();

// The file a command-line argument names, by the argument's bytes: in the C locale, or in any
// other, a name the locale cannot decode still names its file. The empty name is the empty
// location.
FileLocation CommandLineLocation(const std::string& name);
