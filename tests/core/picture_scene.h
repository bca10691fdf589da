// Small scenes for the picture tests: a powered-on machine whose video memory, palette, OAM and display
// registers the test fills directly, then draws lines of.
#pragma once

#include <memory>

#include "core/machine.h"
#include "core/memory/io.h"
#include "core/units.h"

namespace quillmere::test {

struct Scene {
  std::unique_ptr<Machine> machine = Machine::create({}, {});
  Machine& m = *machine;

  void reg(u32 off, u32 value) { io_set16(m, off, value); }
  // Palette entry 0-255 (backgrounds) or 256-511 (sprites).
  void color(u32 entry, u32 bgr) { put16(m.palette, 2 * entry, bgr); }
  u16 palette(u32 entry) const { return static_cast<u16>(m.palette[2 * entry] | (m.palette[2 * entry + 1] << 8)); }
  void vram16(u32 off, u32 value) { put16(m.vram, off, value); }
  // A 16-colour tile at byte offset `base`, pixel (x, y) = f(x, y) (0-15).
  template <class F>
  void tile4(u32 base, F f) {
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 8; x += 2) m.vram[base + y * 4 + x / 2] = static_cast<u8>(f(x, y) | (f(x + 1, y) << 4));
  }
  template <class F>
  void tile8(u32 base, F f) {
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 8; ++x) m.vram[base + y * 8 + x] = static_cast<u8>(f(x, y));
  }
  void sprite(u32 n, u32 a0, u32 a1, u32 a2) {
    put16(m.oam, n * 8, a0);
    put16(m.oam, n * 8 + 2, a1);
    put16(m.oam, n * 8 + 4, a2);
    m.oam_changed = true;
  }
  // Affine parameter group g: PA, PB, PC, PD.
  void sprite_affine(u32 g, s32 pa, s32 pb, s32 pc, s32 pd) {
    const s32 v[4] = {pa, pb, pc, pd};
    for (u32 k = 0; k < 4; ++k) put16(m.oam, g * 32 + 6 + 8 * k, static_cast<u32>(v[k]) & 0xFFFF);
    m.oam_changed = true;
  }
  // Distinct colours for every palette entry, so a pixel tells which entry it came from.
  void distinct_palette() {
    for (u32 i = 0; i < 512; ++i) color(i, (i * 97 + 11) & 0x7FFF);
  }
  void draw(u32 y) { draw_line(m, y); }
  void draw_frame() {
    for (u32 y = 0; y < 160; ++y) draw_line(m, y);
  }
  u16 pixel(int x, u32 y) const { return m.frame_buffer[y * 240 + static_cast<u32>(x)]; }
  u16 wide_pixel(int i, u32 y) const {
    return m.wide_frame[y * static_cast<u32>(240 + 2 * m.wide_margin) + static_cast<u32>(i)];
  }

 private:
  static void put16(u8* mem, u32 off, u32 v) {
    mem[off] = static_cast<u8>(v);
    mem[off + 1] = static_cast<u8>(v >> 8);
  }
};

}  // namespace quillmere::test
