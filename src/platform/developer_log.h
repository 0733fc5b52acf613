#pragma once

// Sends log records to the platform's developer log (the debugger output on Windows, standard
// error elsewhere) with time, logger name and level. The default level is WARNING; the
// QT_LOGGING_RULES environment variable can open more.
namespace DeveloperLog {
void install();
}
