// The back ends as the host starts them. A back end fills in the machine's table
// (platform/BackEnd.h) and this one beside it, and does nothing of the host's: the
// host's wrapper around it types the scripted keys, acts on signals, writes the WAV,
// the frame times and the recording, and takes the snapshots. Template.cpp is a back
// end to start a new one from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/BackEnd.h"
#include "platform/backends/ScreenView.h"

// What the host asks of a back end as it starts it.
struct BackEndSettings {
  bool NoSoundCard = false;   // no sound output is wanted: the show runs silent
  bool FullScreen = false;
  uint32_t Scale = 0;         // the window N times 320x240 (0: chosen from the screen)
  PixelMode Pixels = PixelMode::Sharp;
  Aspect Shape = Aspect::FourByThree;
  uint32_t Volume = 100;      // percent of full amplitude, for what is played
  bool Muted = false;         // nothing is played until the mute key gives Volume back
  // A screen saver: draw into this X window, of the saver daemon's, whose keys and
  // mouse are the daemon's too (0: a window of our own).
  uint64_t WindowId = 0;
  // A full-screen screen saver: any key, click or move of the mouse beyond a few
  // pixels ends the program (exit 0), and none reaches the show.
  bool EndOnInput = false;
  bool KeepSound = false;     // what is played is kept for TakeSound
  // The viewer asked for a screenshot of the frame on show: the name of the file
  // written, or nullptr when none could be (nullptr: there are no screenshots).
  const char* (*Screenshot)(const uint8_t* screen, const uint8_t* dac) = nullptr;
  // The viewer typed this key (a click types Space) and it went into the BIOS buffer
  // (nullptr: nothing more to it).
  void (*Typed)(uint8_t character, uint8_t scanCode) = nullptr;
  // The viewer asked to start or stop a recording, and whether one is under way (for
  // the title); nullptr: there is no recorder.
  void (*Record)() = nullptr;
  bool (*Recording)() = nullptr;
  // Whether the host has something to act on (a signal came): a sleep that would go on
  // returns now instead (nullptr: never).
  bool (*Interrupted)() = nullptr;
};

struct HostBackEnd {
  const char* Name;
  // Opens the back end's devices; whether a sound output is there (the simulated card
  // answers exactly then). From then on the machine is driven through Machine.
  bool (*Start)(const BackEndSettings& settings);
  const BackEnd* Machine;
  // With KeepSound: up to frames stereo frames of what was played since the last call,
  // at the viewer's volume, into stereo; the count taken. dropped gets the frames lost
  // meanwhile (a full buffer), to be heard as silence after those taken. position gets
  // where the first frame taken is on the show's own timeline of sound (frame N of it
  // plays with retrace N x 70 / 48,000, as headless renders it): a back end that plays
  // ahead in blocks of its own starts a song later than its retrace, and says where the
  // song's sound belongs. nullptr: the back end keeps no sound.
  size_t (*TakeSound)(int16_t* stereo, size_t frames, uint64_t& dropped, uint64_t& position);
  // The frames are shown as the show plays, on the wall clock (not a virtual one).
  bool RealTime;
};

// A short message in a box of its own, for the viewer to close (the window back end's;
// before or without its start).
void WindowTellUser(const char* title, const char* text);

// Headless: a virtual clock, the sound rendered in lockstep.
extern const HostBackEnd HeadlessHost;
// The window: SDL2 video, input and audio.
extern const HostBackEnd WindowHost;
// The browser (the web build): a canvas, Web Audio and the page's keys.
extern const HostBackEnd BrowserHost;
// The template: every function a back end provides, each saying what it must do.
extern const HostBackEnd TemplateHost;
