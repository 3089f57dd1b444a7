#include "audio/TCallbackGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(CallbackGate, CloseWaitsForTheCallbackInsideAndKeepsOthersOut) {
  TCallbackGate gate;
  EXPECT_FALSE(gate.Enter());  // closed from the start
  gate.Open();
  std::atomic<bool> inside{false};
  int written = 0;  // plain: Close must order the callback's write before it returns
  std::thread callback([&] {
    ASSERT_TRUE(gate.Enter());
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    written = 1;
    gate.Leave();
  });
  while (!inside) std::this_thread::yield();
  gate.Close();
  EXPECT_EQ(written, 1);
  EXPECT_FALSE(gate.Enter());
  callback.join();
  gate.Open();
  EXPECT_TRUE(gate.Enter());
  gate.Leave();
}

// A callback thread that runs without pause against an owner that opens and closes the gate: no
// callback is ever inside while the owner holds the gate closed (and under ThreadSanitizer the plain
// variable they share shows any overlap).
TEST(CallbackGate, NoCallbackRunsWhileClosedOverManyCycles) {
  TCallbackGate gate;
  std::atomic<bool> closed{true}, done{false};
  std::atomic<int> violations{0}, runs{0};
  long shared = 0;
  std::thread callback([&] {
    while (!done.load()) {
      if (!gate.Enter()) continue;
      if (closed.load()) violations.fetch_add(1);
      ++shared;
      runs.fetch_add(1);
      gate.Leave();
    }
  });
  for (int cycle = 0; cycle < 2000; ++cycle) {
    closed = false;
    gate.Open();
    for (int k = 0; k < 20; ++k) std::this_thread::yield();
    gate.Close();
    closed = true;
    shared = 0;
  }
  done = true;
  callback.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_GT(runs.load(), 0);
}
