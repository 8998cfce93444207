// The keys of --keys, typed into the BIOS buffer as the show's retrace waits return.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Options.h"

// The keys of --keys (sorted by frame), for every back end: Start pushes those of
// frame 0, ScriptedKeysDue those whose retrace wait has returned.
void ScriptedKeysStart(const std::vector<ScriptedKey>& keys);
void ScriptedKeysDue(uint32_t frame);
bool ScriptedKeysLeft();
