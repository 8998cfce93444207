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
// The host's own Space, typed as the retrace wait of frame returns: the title card
// passes by itself (a screen saver; the rounds of --loop after the first).
void ScriptedKeysPassTitleAt(uint32_t frame);

// A key the viewer typed has gone into the BIOS buffer (from the window, the page or
// --keys): with --loop, an Esc within a second of the Esc before ends the program.
void HostKeyTyped(uint8_t character, uint8_t scanCode);
// --loop: whether Esc twice ends the program.
void ScriptedKeysEscTwiceEnds(bool ends);
// A key of --keys: into the BIOS buffer, then as above.
void HostTypeKey(uint8_t character, uint8_t scanCode);
// A media key: the volume played, never the show's.
void HostMediaKey(MediaKey key);
