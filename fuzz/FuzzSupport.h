// What every fuzz target shares: a scratch folder that is the data folder, a fatal load
// failure turned into a return, and a fresh machine for each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Sets up once per process: the scratch folder, standard output to /dev/null (the
// failure lines are what the product writes, not findings) and Halt's exit replaced by
// one that throws, so that a load that ends the program ends only this input.
void FuzzSetUp();

// Before each input: an empty heap, no link file, no file left open, the scratch folder
// as the data folder.
void FuzzFresh();

// Writes bytes as the file name in the scratch folder; gives the DOS name back.
std::string FuzzWrite(const std::string& name, const uint8_t* data, size_t size);
// The host path of a file in the scratch folder.
std::string FuzzPath(const std::string& name);

// A link file laid out as linktool packs one: the module, the datafiles, one entry for
// each and the count.
std::vector<uint8_t> FuzzLinkFile(const std::vector<uint8_t>& module,
                                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& datafiles);

// Runs the load; a fatal failure (Halt) returns here instead of ending the process.
// Gives the exit code Halt was called with, or -1 when the load returned.
int FuzzRun(const std::function<void()>& load);
