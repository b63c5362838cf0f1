// EvalProcessTable: what the query evaluation needs of the agent's process table, which lives
// above it (agent/main/ProcessTable.h): the operations that a context's process-table slots hand
// to the inspectors, and the refresh that comes before a file of questions is evaluated. The
// process table registers itself during static initialisation of every program that links it;
// in a program without one the slots stay empty (the process inspectors then report their
// process-table error) and nothing is refreshed.
#pragma once

class FileLocation;
class InspectorProcessTableContext;

class EvalProcessTable {
public:
    virtual ~EvalProcessTable() = default;

    // Fills the process-table slots of `context` with the table's operations.
    virtual void FillContext(InspectorProcessTableContext& context) const = 0;
    // Reloads the application-usage statistics configuration from `statisticsFolder`, then takes
    // a fresh snapshot of the running programs.
    virtual void Refresh(const FileLocation& statisticsFolder) const = 0;

    // The registered table, or null.
    static const EvalProcessTable* Registered();
    // Registers `table`, which must live as long as the process; null withdraws the registration.
    static void Register(const EvalProcessTable* table);
};
