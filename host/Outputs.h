// The run's own output files: kept off the standard descriptors, and never one of the
// data files the show reads.
#pragma once

#include <string>
#include <vector>

#include "host/Options.h"

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that no file
// the program opens later takes one of them and gets its messages written into it.
void GuardStandardDescriptors();

// An output file as its option names it. Every option that writes a file is listed,
// so that none of them can name the data.
struct OutputFile {
  std::string Option;   // "--trace", "--wav", "--snapshot", "--record", "--frame-times"
  std::string Path;
};
std::vector<OutputFile> OutputFiles(const HostOptions& options);

// The data file (one of ShowDataFiles in DataFolder.h, found in the data directory as the file layer
// finds it) that writing path would destroy or stand in for; empty when none.
// An existing path is compared by device and inode, so links and other spellings
// count; a path not there yet counts when it would be created in the data directory
// under a name the file layer takes for the data file (where a link points, when the
// path is a link to nothing yet).
std::string DataFileNamedBy(const std::string& path);

// Two outputs that would write one file (the same file by identity, or the same place
// once every link is followed), as a line saying which; empty when none do. Devices (a
// terminal, /dev/null) may be shared.
std::string SharedOutput(const std::vector<OutputFile>& outputs);
