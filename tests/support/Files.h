// Scratch folders and whole files, for the fixtures the tests make and the files the
// programs under test write.
//
//   std::string dir = MakeTempDirectory("pcx");          // fresh, empty, unique
//   WriteFileBytes(dir + "/PIC.PCX", bytes);
//   std::vector<uint8_t> back = ReadFileBytes(dir + "/PIC.PCX");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A new, empty folder under the system's temporary folder; the name carries `tag`.
// It is removed with everything in it when the process that made it ends normally
// (children forked by a test leave it alone). Empty, and the test failed, when the
// host refuses.
std::string MakeTempDirectory(const std::string& tag);
// Removes a folder and everything in it now; an empty name does nothing.
void RemoveDirectory(const std::string& directory);

// Writes the whole file. On refusal the current test fails (ADD_FAILURE) and the result
// is false.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFileText(const std::string& path, const std::string& text);

// What a reader does with a file that cannot be read: fail the current test
// (ADD_FAILURE), or give an empty result silently, for files that may rightly be absent.
enum class IfMissing { Fail, Empty };
std::vector<uint8_t> ReadFileBytes(const std::string& path, IfMissing missing = IfMissing::Fail);
std::string ReadFileText(const std::string& path, IfMissing missing = IfMissing::Fail);
