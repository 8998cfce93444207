/*
 * Points the program's global file and heap state at a fresh folder before each test and clears it
 * afterwards, closing files before their folder is removed.
 */
#include "support/PlainFilesTest.h"

#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "support/Files.h"

void PlainFilesTest::SetUp() {
  Dir = MakeTempDirectory(Tag);
  DosSetDataDirectory(Dir);
  LinkFileName.clear();
  HeapReset();
}

void PlainFilesTest::TearDown() {
  LinkFileName.clear();
  DosCloseAll();
  DosSetDataDirectory("");
  HeapReset();
  RemoveDirectory(Dir);
}
