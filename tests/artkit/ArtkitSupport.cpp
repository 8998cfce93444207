#include "ArtkitSupport.h"

#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "support/Files.h"

std::string BuiltTool(const std::string& name) { return std::string(XMAS_BUILD_DIR) + "/" + name; }
std::string BuiltData(const std::string& name) {
  return std::string(XMAS_BUILD_DIR) + "/assets/" + name;
}
std::string SourceFile(const std::string& path) {
  return std::string(XMAS_SOURCE_DIR) + "/" + path;
}

void PlainFilesTest::SetUp() {
  Dir = MakeTempDirectory(Tag);
  DosSetDataDirectory(Dir);
  LinkFileName.clear();
  HeapReset();
}

void PlainFilesTest::TearDown() {
  DosCloseAll();
  DosSetDataDirectory("");
  HeapReset();
  RemoveDirectory(Dir);
}
