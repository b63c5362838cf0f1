// XZELClientUI: the user-interface program that the agent starts for a console session, on two
// pipes (standard input and output). It announces itself, waits for the agent's initialisation
// without opening the display, then sets up X and runs the one-second timer until the agent
// closes the pipe.
#include "agent/ui/messages/UIToClientMessages.h"
#include "ui/clientui/ClientUIProgram.h"
#include "ui/clientui/dialogs/XActionDetailsDialogs.h"
#include "ui/clientui/dialogs/XActionRequestDialog.h"
#include "ui/clientui/dialogs/XClientUIApp.h"
#include "ui/clientui/dialogs/XClientUIMainLoop.h"
#include "ui/clientui/dialogs/XMessageDialogs.h"
#include "ui/clientui/dialogs/XQuietModeDialog.h"

int main(int argc, char** argv) {
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue uiCommandQ;
    ClientUIProgram program(readQ, writeQ, uiCommandQ);
    program.StartPipe(0, 1);
    if (!program.WaitForInit()) XClientUI::ExitCleanup(0);

    XActionRequestDialog actionRequest(program.Actions(), uiCommandQ, program.Clock());
    XActionDetailsDialogs actionDetails(program.Actions(), uiCommandQ);
    XMessageDialogs messages(program.Clock());
    XQuietModeDialog quietMode(uiCommandQ);
    program.SetWindows(ClientUIWindows{actionRequest, actionDetails, messages, quietMode});
    XClientUI::SetClientReporter([&program](const ClientUIErrorMessage& message, bool wait) {
        if (wait)
            program.SendErrorToClient(message);
        else
            program.SendWarningToClient(message);
    });

    XClientUI::SetInternational(program.International(),
                                [&program] { program.DropTranslations(); });
    XClientUI::TimerSteps steps;
    steps.pipeKilled = [&program] { return program.PipeKilled(); };
    steps.tick = [&program] { program.TimerTick(); };
    steps.initialized = [&program] { return program.Initialized(); };
    try {
        XClientUI::InitXApp(argc, argv, std::move(steps), uiCommandQ);
    } catch (...) {
        // An exception that leaves the toolkit's loop ends the program at once.
    }
    return 0;
}
