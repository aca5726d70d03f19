// How the lost-display handler ends the program, with no display server: it is called as the display library
// would call it on a dropped connection.
#include "platform/Termination.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

using namespace platform;

namespace {

enum class Stop { NotAsked, Received, OnItsWay };

/// Installs the handlers, brings the stop about as asked, then reports the display lost.
void LoseDisplay(Stop stop) {
    InstallTerminationHandlers();
    if (stop == Stop::Received) raise(SIGINT);
    if (stop == Stop::OnItsWay) {
        // Sent and not yet taken by its handler, as when the display drops before the handler has run.
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigprocmask(SIG_BLOCK, &block, nullptr);
        raise(SIGINT);
    }
    const XIOErrorHandler handler = XSetIOErrorHandler(nullptr);
    handler(nullptr);
}

} // namespace

// A Ctrl-C reaches a virtual display started in the same terminal too: the stop keeps its status, and the
// display's end is no news.
TEST(Termination, AStopOutranksTheDisplayItTookWithIt) {
    const struct {
        Stop stop;
        int status;
        const char* line;
    } rows[] = {
        {Stop::NotAsked, kDisplayLostStatus, "The connection to the display  was lost: the program ends"},
        {Stop::Received, 130, "^Asked to stop \\(SIGINT\\): the program ends\n$"},
        {Stop::OnItsWay, 130, "^Asked to stop \\(SIGINT\\): the program ends\n$"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.stop));
        EXPECT_EXIT(LoseDisplay(r.stop), ::testing::ExitedWithCode(r.status), r.line);
    }
}
