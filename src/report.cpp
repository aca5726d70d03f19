/*
 * Forwards each reported line, unchanged, to the console's scroll-back.
 */
#include "src/report.h"

#include "src/console.h"

void ReportToConsole(const std::string& line) {
    Console::AddText(line);
}
