#include <gtest/gtest.h>

#include "outside/engine_host/engine_host.h"

TEST(EngineHost, Builds) { EXPECT_EQ(RealLx, engine::kScreenWidth); }
