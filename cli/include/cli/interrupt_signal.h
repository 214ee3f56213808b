// Ctrl-C for the console front end.  The first press only notes a request,
// which the console host hands to the batch between two files; a second press
// before that request is settled ends the process at once.
#pragma once

#include <string>

namespace vornel::cli {

// Switches the console, where there is one, to UTF-8 for the run, and puts
// its input and output code pages back as they were whenever the process
// ends: a return from main or exit(), a second Ctrl-C, Ctrl-Break, Ctrl-C
// before the handlers below are installed, the console closed.  Called once,
// first thing in main.
void UseUtf8ConsoleForTheRun();

// Installs the SIGINT handler (async-signal-safe: it sets a flag, writes a
// note to stderr and, on the second press, ends the process), and the
// SIGTERM and SIGHUP handlers, which end it at once.  Whatever ends the
// process here first completes a half-done swap, stops the compiler of a
// verification and removes the temporary folders.
void InstallInterruptHandler();

// True once for each noted press not taken yet.
bool TakeInterruptRequest();

// The taken request was refused: the next press counts as a first one again.
void SettleInterruptRequest();

// While armed, an abrupt end first completes an in-place swap that stopped
// half-way: when `source` is missing while `old_copy` and `renumbered` both
// exist, `renumbered` is renamed to `source`, so the source's name never
// vanishes.  The previous text stays in `old_copy`.
void ArmInPlaceSwapGuard(const std::string& source, const std::string& old_copy,
                         const std::string& renumbered);
void DisarmInPlaceSwapGuard();

} // namespace vornel::cli
