// What the scroll texts tell the viewer must be what the viewer sees: the sky over the
// village is still (no snow falls), and the figure who walks through it is Santa, hat,
// sack and all.
#include <gtest/gtest.h>

#include <string>

#include "support/Files.h"

namespace {

std::string Text(const char* name) {
  return ReadFileText(std::string(XMAS_SOURCE_DIR) + "/assets/text/" + name);
}

TEST(ScrollWords, PromiseNothingTheShowDoesNotShow) {
  // Said once of this show, and false of it.
  const char* const untrue[] = {"SNOW FALL", "SNOWFALL",    "FALLING SNOW", "SNOWFLAKE", "SNOW IS FALLING",
                                "FLAKES",    "LITTLE MAN",  "WALKING MAN",  "NEW HAT"};
  for (const char* name : {"SCROLL1.TXT", "SCROLL2.TXT"}) {
    const std::string text = Text(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const char* words : untrue) EXPECT_EQ(text.find(words), std::string::npos) << name << ": " << words;
  }
}

// Whoever walks in a sentence of the texts is Santa, and he is called so.
TEST(ScrollWords, CallTheWalkerSanta) {
  size_t walks = 0;
  for (const char* name : {"SCROLL1.TXT", "SCROLL2.TXT"}) {
    const std::string text = Text(name);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of(".!:", start);
      if (end == std::string::npos) end = text.size();
      const std::string sentence = text.substr(start, end - start);
      if (sentence.find("WALK") != std::string::npos) {
        ++walks;
        EXPECT_NE(sentence.find("SANTA"), std::string::npos) << name << ":" << sentence;
      }
      start = end + 1;
    }
  }
  EXPECT_GT(walks, 0u) << "the texts no longer speak of him";
}

}  // namespace
