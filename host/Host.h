// The host: the start-up that chooses a back end from the command line and wraps it
// with the run's policy. Only the host and the composition root (app/) see this
// header; the show does not.
#pragma once

#include "platform/BackEnd.h"
#include "platform/backends/BackEnds.h"
#include "host/Options.h"
#include "host/ScriptedKeys.h"
#include "host/Signals.h"

// The back end's settings from the options.
BackEndSettings BackEndSettingsOf(const HostOptions& options);

// Parses the command line, starts the chosen back end (--headless, else shown) and
// the simulated machine. Handles --help, --version and usage errors itself (exit 0 / 2).
void HostStartup(int argc, char** argv, const HostBackEnd& shown);

// What HostStartup does once the options are known and checked: opens the run's output
// files (the WAV, the frame times, the recording), starts the back end with the host's
// policy wrapped around it, installs that and types the scripted keys of frame 0.
// Whether a sound output is there.
bool HostStartBackEnd(const HostBackEnd& backEnd, const HostOptions& options);
// The table installed: the back end with the host's policy around it.
const BackEnd& HostMachine();

// The composition root asks when the show has ended: with --loop the machine is made
// ready for the show to start again (a fresh heap and keyboard, a `round N` trace
// line, the title card to pass by itself) and the answer is yes.
bool HostShowAgain();

