// The command line of the host, parsed without side effects (the tests call it).
#pragma once

#include <string>

#include "platform/host/Host.h"

// A headless run without --max-frames stops after 20 minutes of show.
constexpr uint32_t HeadlessDefaultMaxFrames = 84000;

enum class ParseResult { Run, Help, Version, Error };

// Fills options from argv[1..argc-1]; on Error, error says what was wrong.
ParseResult ParseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& error);
// A key name of --keys (space, esc, enter, a letter or digit, f1..f12, left, right,
// up, down, backspace, tab) as character and scan code; false when unknown.
bool KeyByName(const std::string& name, uint8_t& character, uint8_t& scanCode);

extern const char* const UsageLine;
extern const char* const HelpText;
