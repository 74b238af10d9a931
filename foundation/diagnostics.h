// The diagnostics log: lines that help whoever develops the program (a failed archive read, an
// unreachable user-defaults store) but mean nothing to the user. It is off by default, so that only
// the program's own messages reach the terminal; KV_DIAGNOSTICS=1 in the environment, or
// SetDiagnosticsEnabled, sends its lines to the standard error stream.
#pragma once

// Whether the log writes; the first answer comes from KV_DIAGNOSTICS.
bool DiagnosticsEnabled();
// Switches the log and answers the previous state.
bool SetDiagnosticsEnabled(bool bEnabled);
// One line, formatted as printf does (without the line end), when the log is on.
void DiagnosticLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
