// Where the console's commands reach the game's other parts. A part not yet in the game leaves its target
// empty, and its commands answer as unknown words until the line that wires it is added here.
#include "src/console.h"

#include "platform/Automation.h"

void Console::WireTargets() {
    Targets = ConsoleTargets{};
    Targets.Exit = [] { platform::EndProgram(0); };
}
