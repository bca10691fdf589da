// The decompression and unfilter calls: data compressed by small encoders here comes back intact,
// VRAM variants pair bytes into halfwords, and damaged data ends without stray accesses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <queue>

#include "core/bios/bios.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

using Bytes = std::vector<u8>;

void put_header(Bytes& out, u8 type, u32 size) {
  out = {type, static_cast<u8>(size), static_cast<u8>(size >> 8), static_cast<u8>(size >> 16)};
}

// LZ77 with greedy longest matches inside the 4 KiB window.
Bytes lz77_encode(const Bytes& in) {
  Bytes out;
  put_header(out, 0x10, static_cast<u32>(in.size()));
  size_t i = 0;
  while (i < in.size()) {
    const size_t flag_at = out.size();
    out.push_back(0);
    for (int item = 0; item < 8 && i < in.size(); ++item) {
      size_t best_len = 0, best_dist = 0;
      for (size_t dist = 1; dist <= std::min<size_t>(i, 4096); ++dist) {
        size_t len = 0;
        while (len < 18 && i + len < in.size() && in[i + len] == in[i + len - dist]) ++len;
        if (len > best_len) best_len = len, best_dist = dist;
      }
      if (best_len >= 3) {
        out[flag_at] |= static_cast<u8>(0x80 >> item);
        out.push_back(static_cast<u8>((best_len - 3) << 4 | (best_dist - 1) >> 8));
        out.push_back(static_cast<u8>(best_dist - 1));
        i += best_len;
      } else {
        out.push_back(in[i++]);
      }
    }
  }
  return out;
}

// Run length: runs of 3 to 130 equal bytes, otherwise literal groups of up to 128.
Bytes rl_encode(const Bytes& in) {
  Bytes out;
  put_header(out, 0x30, static_cast<u32>(in.size()));
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (run < 130 && i + run < in.size() && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<u8>(0x80 | (run - 3)));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (lit < 128 && i + lit < in.size()) {
      if (i + lit + 2 < in.size() && in[i + lit] == in[i + lit + 1] && in[i + lit] == in[i + lit + 2]) break;
      ++lit;
    }
    out.push_back(static_cast<u8>(lit - 1));
    out.insert(out.end(), in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + lit));
    i += lit;
  }
  return out;
}

Bytes diff8_encode(const Bytes& in) {
  Bytes out;
  put_header(out, 0x81, static_cast<u32>(in.size()));
  u8 prev = 0;
  for (u8 b : in) {
    out.push_back(static_cast<u8>(b - prev));
    prev = b;
  }
  return out;
}

Bytes diff16_encode(const Bytes& in) {
  Bytes out;
  put_header(out, 0x82, static_cast<u32>(in.size()));
  u16 prev = 0;
  for (size_t i = 0; i + 1 < in.size(); i += 2) {
    const u16 v = static_cast<u16>(in[i] | in[i + 1] << 8);
    const u16 d = static_cast<u16>(v - prev);
    out.push_back(static_cast<u8>(d));
    out.push_back(static_cast<u8>(d >> 8));
    prev = v;
  }
  return out;
}

// Huffman with the tree laid out breadth first in the table format the BIOS reads.
Bytes huffman_encode(const Bytes& in, u32 width) {
  std::vector<u32> symbols;
  for (u8 b : in) {
    if (width == 8) {
      symbols.push_back(b);
    } else {
      symbols.push_back(b & 15);
      symbols.push_back(b >> 4);
    }
  }
  struct Node {
    u64 weight;
    int symbol;  // -1 for inner nodes
    int left, right;
  };
  std::vector<Node> nodes;
  std::map<u32, u64> counts;
  for (u32 s : symbols) ++counts[s];
  if (counts.size() == 1) counts[counts.begin()->first ^ 1] = 0;
  using Entry = std::pair<u64, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  for (auto [s, w] : counts) {
    nodes.push_back({w, static_cast<int>(s), -1, -1});
    heap.push({w, static_cast<int>(nodes.size() - 1)});
  }
  while (heap.size() > 1) {
    auto [wa, a] = heap.top();
    heap.pop();
    auto [wb, b] = heap.top();
    heap.pop();
    nodes.push_back({wa + wb, -1, a, b});
    heap.push({wa + wb, static_cast<int>(nodes.size() - 1)});
  }
  const int root = heap.top().second;

  // Table positions count from the tree-size byte at source + 4; the root sits at position 1 and
  // each inner node's children take the next free pair.
  Bytes table(2, 0);
  std::vector<std::pair<int, size_t>> queue = {{root, 1}};
  std::map<u32, std::string> codes;
  std::vector<std::string> prefix(nodes.size());
  for (size_t q = 0; q < queue.size(); ++q) {
    const auto [n, pos] = queue[q];
    const size_t pair = table.size();
    table.resize(pair + 2);
    const size_t offset = (pair - (pos & ~size_t{1}) - 2) / 2;
    EXPECT_LE(offset, 63u) << "test data too varied for the table format";
    u8 node = static_cast<u8>(offset);
    for (int side = 0; side < 2; ++side) {
      const int child = side == 0 ? nodes[n].left : nodes[n].right;
      prefix[child] = prefix[n] + static_cast<char>('0' + side);
      if (nodes[child].symbol >= 0) {
        node |= static_cast<u8>(side == 0 ? 0x80 : 0x40);
        table[pair + side] = static_cast<u8>(nodes[child].symbol);
        codes[static_cast<u32>(nodes[child].symbol)] = prefix[child];
      } else {
        queue.push_back({child, pair + side});
      }
    }
    table[pos] = node;
  }
  if (table.size() % 4) table.resize((table.size() + 3) & ~size_t{3});
  table[0] = static_cast<u8>(table.size() / 2 - 1);

  Bytes out;
  put_header(out, static_cast<u8>(0x20 | width), static_cast<u32>(in.size()));
  out.insert(out.end(), table.begin(), table.end());
  u32 word = 0;
  int bits = 0;
  auto flush = [&] {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<u8>(word >> (8 * b)));
    word = 0;
    bits = 0;
  };
  for (u32 s : symbols) {
    for (char bit : codes[s]) {
      word |= static_cast<u32>(bit - '0') << (31 - bits);
      if (++bits == 32) flush();
    }
  }
  if (bits) flush();
  return out;
}

// Text with repeats, long runs and a stretch of noise; an odd length to exercise the last byte.
Bytes sample_data() {
  Bytes d;
  const std::string text = "the lantern flickers in the vale; the lantern flickers again. ";
  for (int i = 0; i < 6; ++i) d.insert(d.end(), text.begin(), text.end());
  d.insert(d.end(), 40, 'z');
  u32 x = 12345;
  for (int i = 0; i < 200; ++i) {
    x = x * 1103515245 + 12345;
    d.push_back(static_cast<u8>('a' + (x >> 16) % 20));
  }
  d.insert(d.end(), 3, 'q');
  d.push_back('!');
  return d;
}

struct RoundTrip {
  const char* name;
  u32 swi;
  std::function<Bytes(const Bytes&)> encode;
  u32 destination;
  bool even_size;  // the filter works on halfwords
};

class Decompress : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Decompress, RestoresTheOriginal) {
  const RoundTrip& c = GetParam();
  Bytes original = sample_data();
  if (c.even_size && original.size() % 2) original.pop_back();
  const Bytes packed = c.encode(original);
  auto m = machine_with_code({0xEAFFFFFE});
  std::copy(packed.begin(), packed.end(), m->ewram);
  m->cpu.r[0] = 0x02000000;
  m->cpu.r[1] = c.destination;
  bios_call(*m, c.swi);
  Bytes got(original.size());
  for (size_t i = 0; i < got.size(); ++i) got[i] = static_cast<u8>(read8(*m, c.destination + static_cast<u32>(i)));
  EXPECT_EQ(got, original);
}

INSTANTIATE_TEST_SUITE_P(
    Bios, Decompress,
    ::testing::Values(
        RoundTrip{"Lz77Wram", 0x11, lz77_encode, 0x02020000, false},
        RoundTrip{"Lz77Vram", 0x12, lz77_encode, 0x06000000, false},
        RoundTrip{"Huffman8", 0x13, [](const Bytes& b) { return huffman_encode(b, 8); }, 0x02020000, false},
        RoundTrip{"Huffman4", 0x13, [](const Bytes& b) { return huffman_encode(b, 4); }, 0x02020000, false},
        RoundTrip{"RunLengthWram", 0x14, rl_encode, 0x02020000, false},
        RoundTrip{"RunLengthVram", 0x15, rl_encode, 0x06000000, false},
        RoundTrip{"Diff8Wram", 0x16, diff8_encode, 0x02020000, false},
        RoundTrip{"Diff8Vram", 0x17, diff8_encode, 0x06000000, false},
        RoundTrip{"Diff16", 0x18, diff16_encode, 0x02020000, true}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct OddCase {
  const char* name;
  u32 swi;
  Bytes packed;
};

class OddSizeToVram : public ::testing::TestWithParam<OddCase> {};

// Five bytes to VRAM are three halfwords, the last with an upper byte of 0.
TEST_P(OddSizeToVram, PadsTheLastHalfwordWithZero) {
  const OddCase& c = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});
  std::fill(m->vram, m->vram + 8, 0xEE);
  std::copy(c.packed.begin(), c.packed.end(), m->ewram);
  m->cpu.r[0] = 0x02000000;
  m->cpu.r[1] = 0x06000000;
  bios_call(*m, c.swi);
  EXPECT_EQ(read16(*m, 0x06000000), 0x0201);
  EXPECT_EQ(read16(*m, 0x06000002), 0x0403);
  EXPECT_EQ(read16(*m, 0x06000004), 0x0005);
  EXPECT_EQ(read16(*m, 0x06000006), 0xEEEE) << "nothing beyond the size";
}

INSTANTIATE_TEST_SUITE_P(Bios, OddSizeToVram,
                         ::testing::Values(OddCase{"Lz77", 0x12, {0x10, 5, 0, 0, 0x00, 1, 2, 3, 4, 5}},
                                           OddCase{"RunLength", 0x15, {0x30, 5, 0, 0, 0x04, 1, 2, 3, 4, 5}},
                                           OddCase{"Diff8", 0x17, {0x81, 5, 0, 0, 1, 1, 1, 1, 1}}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Bios, Lz77ReferenceBeforeTheStartGivesZeros) {
  auto m = machine_with_code({0xEAFFFFFE});
  const Bytes packed = {0x10, 6, 0, 0, 0x40, 7, 0x20, 0x01};  // literal 7, then 5 bytes from 2 back
  std::copy(packed.begin(), packed.end(), m->ewram);
  m->cpu.r[0] = 0x02000000;
  m->cpu.r[1] = 0x02020000;
  bios_call(*m, 0x11);
  EXPECT_EQ(read32(*m, 0x02020000), 0x00070007u);
  EXPECT_EQ(read16(*m, 0x02020004), 0x0007);
}

struct DamagedCase {
  const char* name;
  u32 swi;
  u32 src;
  Bytes packed;
  u32 declared_size;  // output bytes the header asks for; 0 when it is too large to check the tail
};

class DamagedData : public ::testing::TestWithParam<DamagedCase> {};

// Damaged headers and trees end the call; whatever was decoded up to then is stored, nothing more.
TEST_P(DamagedData, EndsWithinTheDeclaredSize) {
  const DamagedCase& c = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});
  std::fill(m->ewram + 0x30000, m->ewram + 0x40000, 0xEE);
  std::copy(c.packed.begin(), c.packed.end(), m->ewram + (c.src & 0x3FFFF));
  m->cpu.r[0] = c.src;
  m->cpu.r[1] = 0x02030000;
  bios_call(*m, c.swi);
  if (c.declared_size) {
    EXPECT_EQ(m->ewram[0x30000 + c.declared_size], 0xEE) << "written past the size";
  }
  EXPECT_EQ(m->cpu.exec_pc, 0x08000000u);
}

INSTANTIATE_TEST_SUITE_P(
    Bios, DamagedData,
    ::testing::Values(
        // The tree's first inner child points far outside its table.
        DamagedCase{"HuffmanTreeEscapes",
                    0x13,
                    0x02000000,
                    {0x28, 0x00, 0x10, 0x00, 0x01, 0x3F, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                    0x1000},
        // A tree of inner nodes only: no symbol is ever reached.
        DamagedCase{"HuffmanWithoutSymbols",
                    0x13,
                    0x02000000,
                    {0x28, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0},
                    0x100},
        // The source runs past the end of work RAM into its mirror.
        DamagedCase{
            "Lz77RunsOffTheEndOfWorkRam", 0x11, 0x0203FFF8, {0x10, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0x100},
        // A size of half a megabyte read from the cartridge's open bus past its end.
        DamagedCase{"RunLengthFromOpenBus", 0x14, 0x08001000, {}, 0},
        DamagedCase{"HuffmanFromOpenBus", 0x13, 0x08001000, {}, 0}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace quillmere::test
