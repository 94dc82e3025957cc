#pragma once
// The start-up and close-down routines of every module, in the system's fixed order: the
// run-time and class libraries first, then expression evaluator, report printer object and
// page store, ready-made preview window, printable controls, the report engine's
// registration module, progress window, print dialog, report engine, filter edit control,
// export filters, host preview window, main window. Close-down runs in reverse.
void StartModules();
void StopModules();
