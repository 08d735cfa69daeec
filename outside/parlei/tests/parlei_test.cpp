/*
 * Clears the process-wide log, makes three calls and compares the exact text, a null id being
 * logged as empty.
 */
#include "outside/parlei/parlei.h"

#include <gtest/gtest.h>

TEST(Parlei, RecordsItsCallsInOrder) {
  parlei::ClearCalls();
  char id[] = "game-42";
  SetGameID(id);
  SetChatWState(2, -1);
  SetGameID(nullptr);
  EXPECT_EQ(parlei::Calls(),
            (std::vector<std::string>{"SetGameID game-42", "SetChatWState 2 -1", "SetGameID "}));
}
