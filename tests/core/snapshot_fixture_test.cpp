// A snapshot in the layout that stored save states hold must load and run on exactly as the machine
// that saved it would have. The layout is kept as text (fixtures/snapshot_layout.txt); the test
// builds a blob from that description and timing_mix after 5 frames (running, prescaled and
// cascaded timers, a DMA-fed FIFO, interrupts). A change of the layout the machine writes fails the
// comparison with the field it moved; a change of what it reads fails the run that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "core_test_support.h"
#include "same_machine.h"

namespace quillmere::test {
namespace {

const std::filesystem::path layout_file = std::filesystem::path(QUILLMERE_CORE_FIXTURES) / "snapshot_layout.txt";

// One line of the layout, with repeated records laid out one after the other.
struct LayoutField {
  std::string name;  // "cpu.r", "dma.src"; empty for reserved bytes
  u32 width = 1;     // bytes of one element
  u32 count = 1;     // elements in a row
  int record = -1;   // which copy of its repeated record, if it is in one
  std::optional<u64> value;
  std::string text;
  u32 offset = 0;  // in the blob
  u32 size() const { return text.empty() ? width * count : static_cast<u32>(text.size()); }
};

struct Layout {
  std::vector<LayoutField> fields;
  std::string error;
  u32 size() const { return fields.empty() ? 0 : fields.back().offset + fields.back().size(); }
};

u32 count_of(const std::string& word) { return word.size() > 1 && word[0] == 'x' ? std::stoul(word.substr(1)) : 0; }

Layout read_layout(const std::filesystem::path& path) {
  Layout layout;
  std::ifstream in(path);
  if (!in) return {{}, "cannot read " + path.string()};
  std::string line, prefix;
  std::vector<LayoutField> record;
  u32 repeats = 0;
  auto add = [&](LayoutField f) {
    f.offset = layout.size();
    layout.fields.push_back(f);
  };
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.empty()) continue;
    LayoutField f;
    if (w[0] == "repeat" && w.size() == 3 && count_of(w[2]) > 0) {
      prefix = w[1] + ".";
      repeats = count_of(w[2]);
      continue;
    }
    if (w[0] == "end" && repeats > 0) {
      for (u32 r = 0; r < repeats; ++r) {
        for (LayoutField copy : record) {
          copy.record = static_cast<int>(r);
          add(copy);
        }
      }
      record.clear();
      prefix.clear();
      repeats = 0;
      continue;
    }
    if (w[0] == "pad" && w.size() == 2) {
      f.width = std::stoul(w[1]);
    } else if (w.size() == 2 && w[1].size() > 2 && w[1].front() == '"' && w[1].back() == '"') {
      f.name = prefix + w[0];
      f.text = w[1].substr(1, w[1].size() - 2);
    } else if (w.size() >= 2 && std::isdigit(static_cast<unsigned char>(w[1][0]))) {
      f.name = prefix + w[0];
      f.width = std::stoul(w[1]);
      if (w.size() == 3 && count_of(w[2]) > 0) {
        f.count = count_of(w[2]);
      } else if (w.size() == 4 && w[2] == "=") {
        f.value = std::stoull(w[3], nullptr, 0);
      } else if (w.size() != 2) {
        return {{}, path.filename().string() + " line " + std::to_string(number) + " is not a field: " + line};
      }
    } else {
      return {{}, path.filename().string() + " line " + std::to_string(number) + " is not a field: " + line};
    }
    if (repeats > 0) {
      record.push_back(f);
    } else {
      add(f);
    }
  }
  if (repeats > 0) return {{}, path.filename().string() + " ends inside a repeated record"};
  return layout;
}

// Where each named field of the layout lives in the Machine: element i of copy r.
using Element = u64 (*)(const Machine& m, u32 r, u32 i);
#define FIELD(name, expr)                             \
  {                                                   \
    name, [](const Machine& m, u32 r, u32 i) -> u64 { \
      (void)r;                                        \
      (void)i;                                        \
      return expr;                                    \
    }                                                 \
  }
const std::map<std::string, Element> machine_fields = {
    FIELD("bios_installed", m.bios_installed),
    FIELD("ewram", m.ewram[i]),
    FIELD("iwram", m.iwram[i]),
    FIELD("io", m.io[i]),
    FIELD("palette", m.palette[i]),
    FIELD("vram", m.vram[i]),
    FIELD("oam", m.oam[i]),
    FIELD("save_mem", m.save_mem[i]),
    FIELD("save_dirty", m.save_dirty),
    FIELD("cpu.r", m.cpu.r[i]),
    FIELD("cpu.cpsr", m.cpu.cpsr),
    FIELD("cpu.bank_sp", m.cpu.bank_sp[i]),
    FIELD("cpu.bank_lr", m.cpu.bank_lr[i]),
    FIELD("cpu.spsr", m.cpu.spsr[i]),
    FIELD("cpu.fiq_r8_12", m.cpu.fiq_r8_12[i]),
    FIELD("cpu.usr_r8_12", m.cpu.usr_r8_12[i]),
    FIELD("cpu.exec_pc", m.cpu.exec_pc),
    FIELD("halted", m.halted),
    FIELD("cpu.intr_wait", m.cpu.intr_wait),
    FIELD("bios_latch", m.bios_latch),
    FIELD("open_bus", m.open_bus),
    FIELD("wait_n", m.wait_n[i]),
    FIELD("wait_s", m.wait_s[i]),
    FIELD("keys", m.keys),
    FIELD("dma.src", m.dma[r].src),
    FIELD("dma.dst", m.dma[r].dst),
    FIELD("dma.count", m.dma[r].count),
    FIELD("dma.control", m.dma[r].control),
    FIELD("timer.counter", m.timer[r].counter),
    FIELD("timer.reload", m.timer[r].reload),
    FIELD("timer.control", m.timer[r].control),
    FIELD("timer.prescale_remainder", m.timer[r].prescale_remainder),
    FIELD("line_cycle", m.line_cycle),
    FIELD("vcount", m.vcount),
    FIELD("in_hblank", m.in_hblank),
    FIELD("affine_ref", static_cast<u32>(m.affine_ref[i])),
    FIELD("frame_buffer", m.frame_buffer[i]),
    FIELD("frame_count", m.frame_count),
    FIELD("sound.square.enabled", m.sound.square[r].enabled),
    FIELD("sound.square.phase", m.sound.square[r].phase),
    FIELD("sound.square.length", static_cast<u32>(m.sound.square[r].length)),
    FIELD("sound.square.length_enable", m.sound.square[r].length_enable),
    FIELD("sound.square.volume", m.sound.square[r].volume),
    FIELD("sound.square.envelope_timer", m.sound.square[r].envelope_timer),
    FIELD("sound.square.sweep_period", m.sound.square[r].sweep_period),
    FIELD("sound.square.sweep_timer", m.sound.square[r].sweep_timer),
    FIELD("sound.wave.enabled", m.sound.wave.enabled),
    FIELD("sound.wave.phase", m.sound.wave.phase),
    FIELD("sound.wave.length", static_cast<u32>(m.sound.wave.length)),
    FIELD("sound.wave.length_enable", m.sound.wave.length_enable),
    FIELD("sound.wave_ram", m.sound.wave_ram[i]),
    FIELD("sound.noise.enabled", m.sound.noise.enabled),
    FIELD("sound.noise.lfsr", m.sound.noise.lfsr),
    FIELD("sound.noise.length", static_cast<u32>(m.sound.noise.length)),
    FIELD("sound.noise.volume", m.sound.noise.volume),
    FIELD("sound.noise.envelope_timer", m.sound.noise.envelope_timer),
    FIELD("sound.noise.length_enable", m.sound.noise.length_enable),
    FIELD("sound.noise.cycles", m.sound.noise.cycles),
    FIELD("sound.fifo.ring", static_cast<u8>(m.sound.fifo[r].ring[i])),
    FIELD("sound.fifo.read_pos", m.sound.fifo[r].read_pos),
    FIELD("sound.fifo.count", m.sound.fifo[r].count),
    FIELD("sound.fifo.current", static_cast<u8>(m.sound.fifo[r].current)),
    FIELD("sound.sample_cycles", m.sound.sample_cycles),
    FIELD("sound.frame_sequencer_cycles", m.sound.frame_sequencer_cycles),
    FIELD("sound.frame_sequencer_step", m.sound.frame_sequencer_step),
    FIELD("eeprom_size", m.eeprom_size),
    FIELD("eeprom_bits", m.eeprom_bits[i]),
    FIELD("eeprom_bit_count", m.eeprom_bit_count),
    FIELD("eeprom_read_addr", m.eeprom_read_addr),
    FIELD("eeprom_read_bit", m.eeprom_read_bit),
};
#undef FIELD

// The blob the layout describes for this machine's state; an error names a field the test cannot place.
std::vector<u8> write_as_described(const Layout& layout, const Machine& m, std::string& error) {
  std::vector<u8> blob;
  for (const LayoutField& f : layout.fields) {
    if (!f.text.empty()) {
      blob.insert(blob.end(), f.text.begin(), f.text.end());
      continue;
    }
    Element element = nullptr;
    if (!f.name.empty() && !f.value) {
      const auto found = machine_fields.find(f.name);
      if (found == machine_fields.end()) {
        error = layout_file.filename().string() + " names " + f.name + ", which this test does not know";
        return {};
      }
      element = found->second;
    }
    for (u32 i = 0; i < f.count; ++i) {
      const u64 v = f.name.empty() ? 0 : f.value ? *f.value : element(m, static_cast<u32>(std::max(f.record, 0)), i);
      for (u32 b = 0; b < f.width; ++b) blob.push_back(b < 8 ? static_cast<u8>(v >> (8 * b)) : 0);
    }
  }
  return blob;
}

std::string field_at(const Layout& layout, u32 offset) {
  for (const LayoutField& f : layout.fields) {
    if (offset < f.offset || offset >= f.offset + f.size()) continue;
    const std::string name = f.name.empty() ? "reserved bytes" : f.name;
    const std::string copy = f.record >= 0 ? " of copy " + std::to_string(f.record) : "";
    return name + copy + (f.count > 1 ? " element " + std::to_string((offset - f.offset) / f.width) : "");
  }
  return "past the described end";
}

// Why two blobs differ, naming the described field, or nothing when they are the same.
std::string difference(const Layout& layout, const std::vector<u8>& described, const std::vector<u8>& written) {
  if (described == written) return {};
  const auto [d, w] = std::mismatch(described.begin(), described.end(), written.begin(), written.end());
  const auto at = static_cast<u32>(d - described.begin());
  return "the snapshot this build writes (" + std::to_string(written.size()) + " bytes) differs from the one " +
         layout_file.filename().string() + " describes (" + std::to_string(described.size()) + " bytes) from byte " +
         std::to_string(at) + ", in " + field_at(layout, at) +
         ". A changed layout needs a new build tag and a way to load the states saved before it; then describe "
         "it there.";
}

TEST(SnapshotFixture, TheDescribedLayoutRunsOnLikeAnUnbrokenRun) {
  const Layout layout = read_layout(layout_file);
  ASSERT_TRUE(layout.error.empty()) << layout.error;
  auto loaded = load_cart("timing_mix");
  auto unbroken = load_cart("timing_mix");
  ASSERT_NE(loaded, nullptr) << "test cartridge timing_mix is missing";
  for (int f = 0; f < 5; ++f) unbroken->run_frame();
  std::string error;
  const std::vector<u8> blob = write_as_described(layout, *unbroken, error);
  ASSERT_TRUE(error.empty()) << error;
  const std::string layout_change = difference(layout, blob, unbroken->save_snapshot());
  ASSERT_TRUE(layout_change.empty()) << layout_change;

  const SnapshotLoad result = loaded->load_snapshot(blob);
  ASSERT_TRUE(result.ok) << result.message;
  std::vector<s16> drained;
  take_samples(*unbroken, drained);  // a load starts with no pending sound
  // Beyond the pending samples the buffer holds what was played before; nothing reads it again.
  std::fill(std::begin(unbroken->sample_buffer), std::end(unbroken->sample_buffer), s16{0});
  // The overflow counts since reset are a statistic the snapshot does not hold.
  std::copy(std::begin(unbroken->timer_overflows), std::end(unbroken->timer_overflows), loaded->timer_overflows);
  for (int f = 0; f < 4; ++f) {
    loaded->run_frame();
    unbroken->run_frame();
    ASSERT_TRUE(same_machine(*loaded, *unbroken)) << "after frame " << f;
  }
  EXPECT_EQ(loaded->frame_count, unbroken->frame_count);
}

}  // namespace
}  // namespace quillmere::test
