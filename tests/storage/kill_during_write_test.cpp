// A process killed in the middle of writing a slot or the battery file leaves the previous file whole:
// a child rewrites the file in a loop and is killed with SIGKILL at varying moments, then the file
// must still read as one complete version.
#include "base/file_io.h"
#include "core/save.h"
#include "storage/state_slots.h"
#include "support/temp_folder.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillmere {
namespace {

const std::string sha = "0123456789abcdef0123456789abcdef01234567";

// Runs `work` forever in a child and kills it after `delay`.
template <typename Work>
void kill_while_running(std::chrono::microseconds delay, Work work) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) work();
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(KillDuringWrite, SlotFileStaysWhole) {
  const auto folder = test::fresh_folder();
  const auto states = folder / "states" / sha;
  auto machine = test::idle_machine();
  {
    StateSlots slots(states, sha, folder / "b.sav");
    ASSERT_TRUE(slots.save_slot(1, *machine, nullptr));
  }
  for (int round = 0; round < 6; ++round) {
    kill_while_running(std::chrono::microseconds(20000 + 17000 * round), [&] {
      StateSlots slots(states, sha, folder / "b.sav");
      machine->ewram[0]++;
      slots.save_slot(1, *machine, nullptr);
    });
    StateSlots slots(states, sha, folder / "b.sav");
    std::string message;
    EXPECT_TRUE(slots.load_slot(1, *machine, &message)) << "round " << round << ": " << message;
  }
}

TEST(KillDuringWrite, BatteryFileStaysWhole) {
  const auto folder = test::fresh_folder();
  const auto battery = folder / "game.sav";
  auto machine = test::idle_machine(battery);
  const std::size_t size = battery_size(*machine);
  ASSERT_GT(size, 0u);
  ASSERT_TRUE(write_file_atomic(battery, std::vector<std::uint8_t>(size, 0)));
  for (int round = 0; round < 6; ++round) {
    kill_while_running(std::chrono::microseconds(5000 + 9000 * round), [&] {
      std::fill_n(machine->save_mem, size, std::uint8_t(machine->save_mem[0] + 1));
      machine->save_dirty = true;
      machine->flush_save();
    });
    const auto bytes = read_file(battery);
    ASSERT_TRUE(bytes.has_value()) << "round " << round;
    ASSERT_EQ(bytes->size(), size) << "round " << round;
    EXPECT_TRUE(std::all_of(bytes->begin(), bytes->end(), [&](std::uint8_t b) { return b == bytes->front(); }))
        << "round " << round << ": a mix of two versions";
  }
}

}  // namespace
}  // namespace quillmere
