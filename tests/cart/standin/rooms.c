/* Rooms: the metatile maps in EWRAM, the room tables in IWRAM (at the addresses the supported game
   uses, so the widescreen view and other tools can read them), the camera, and the streaming of the
   visible part of each map into the 64 x 32 background maps as the camera moves. */
#include "standin.h"

/* aligned(2) keeps the compiler from word-aligning the small arrays, which would shift them */
#define AT(name) __attribute__((section(name), aligned(2)))

/* IWRAM room tables (placed by standin.ld). One entry per map slot; slot 0 is the ground layer,
   slot 1 the canopy drawn above the heroes, slot 2 is unused. */
volatile u32 room_marker AT(".room.marker");    /* "S_MP" while a room is on screen */
volatile u16 room_stride[3] AT(".room.stride"); /* metatiles per map row */
volatile u16 room_width[3] AT(".room.width");   /* metatiles */
volatile u16 room_height[3] AT(".room.height");
volatile u16 room_cam_x[3] AT(".room.camera_x"); /* room pixel at the screen's top-left */
volatile u16 room_cam_y[3] AT(".room.camera_y");
u16* volatile room_map_ptr AT(".room.map_ptr");   /* slot s starts 2048 entries after slot s-1 */
u16* volatile room_tile_ptr AT(".room.tile_ptr"); /* four screen entries per metatile */

#define ROOM_MARKER 0x504D5F53u /* the bytes "S_MP" */
#define SLOT_ENTRIES 2048
#define LAYERS 2

/* EWRAM: the maps of the three slots and the metatile table. */
static u16 room_maps[3][SLOT_ENTRIES] __attribute__((section(".ewram.maps"), aligned(4)));
static u16 metatile_table[MT_COUNT][4] __attribute__((section(".ewram.metatiles"), aligned(4)));

/* Which background shows which slot, and where its 64 x 32 map lives. */
static const u8 layer_bg[LAYERS] = {2, 1};
static const u8 layer_screen[LAYERS] = {0, 2};

static const struct { u8 width, height; } room_sizes[ROOM_COUNT] = {{48, 40}, {15, 24}};

static const struct {
  u8 room, x, y;
} coin_spots[] = {
    {ROOM_MEADOW, 15, 10}, {ROOM_MEADOW, 17, 10}, {ROOM_MEADOW, 19, 10}, {ROOM_MEADOW, 8, 20},
    {ROOM_MEADOW, 24, 30}, {ROOM_MEADOW, 40, 8},  {ROOM_MEADOW, 36, 33}, {ROOM_CELLAR, 4, 6},
    {ROOM_CELLAR, 10, 9},  {ROOM_CELLAR, 7, 13},  {ROOM_CELLAR, 3, 21},  {ROOM_CELLAR, 11, 21},
};
#define COIN_SPOTS (sizeof coin_spots / sizeof coin_spots[0])

static const struct {
  u8 x, y;
} meadow_trees[] = {{6, 4}, {20, 5}, {30, 14}, {9, 28}, {18, 34}, {42, 20}, {27, 24}, {4, 15}, {39, 30}, {16, 22}};

u16 coins_taken;
static u32 current_room;
static s32 cam_x, cam_y;
static s32 view_tx, view_ty; /* top-left tile of the window drawn into VRAM */
static int view_valid;

/* ---- building ---------------------------------------------------------------------------------- */

static void put(u32 slot, s32 x, s32 y, u32 m) {
  u32 w = room_sizes[current_room].width, h = room_sizes[current_room].height;
  if (x >= 0 && y >= 0 && (u32)x < w && (u32)y < h) room_maps[slot][(u32)y * w + (u32)x] = (u16)m;
}

static void tree(s32 x, s32 y) {
  put(0, x, y, MT_TREE);
  put(1, x, y - 1, MT_CROWN); /* the crown hangs over the row above, so heroes walk under it */
}

static void build_meadow(void) {
  for (s32 y = 0; y < 40; ++y)
    for (s32 x = 0; x < 48; ++x) {
      u32 h = (u32)(x * 7919 + y * 104729) * 2654435761u;
      put(0, x, y, (h >> 28) == 0 ? MT_FLOWERS : MT_GRASS);
    }
  for (s32 x = 2; x < 46; ++x) put(0, x, 10, MT_PATH);
  for (s32 y = 6; y < 37; ++y) put(0, 12, y, MT_PATH);
  for (s32 y = 22; y < 29; ++y)
    for (s32 x = 30; x < 38; ++x) put(0, x, y, MT_WATER);
  for (s32 y = 0; y < 40; ++y)
    for (s32 x = 0; x < 48; ++x)
      if (x < 2 || x >= 46 || y < 2 || y >= 38) tree(x, y);
  for (u32 i = 0; i < sizeof meadow_trees / sizeof meadow_trees[0]; ++i) tree(meadow_trees[i].x, meadow_trees[i].y);
  put(0, 22, 16, MT_ROCK);
  put(0, 35, 6, MT_ROCK);
  put(0, 12, 6, MT_STAIRS_DOWN);
  put(0, 21, 10, MT_THORNS);
  put(0, 22, 10, MT_THORNS);
  put(0, 25, 10, MT_EMBER);
}

static void build_cellar(void) {
  for (s32 y = 0; y < 24; ++y)
    for (s32 x = 0; x < 15; ++x) put(0, x, y, x == 0 || x == 14 || y == 0 || y == 23 ? MT_WALL : MT_FLOOR);
  put(0, 7, 1, MT_STAIRS_UP);
  put(0, 4, 11, MT_WALL);
  put(0, 10, 11, MT_WALL);
  put(0, 11, 15, MT_THORNS);
  put(0, 3, 17, MT_EMBER);
  put(0, 7, 20, MT_SHRINE);
  put(1, 2, 2, MT_LANTERN);
  put(1, 12, 2, MT_LANTERN);
  put(1, 2, 20, MT_LANTERN);
  put(1, 12, 20, MT_LANTERN);
}

void rooms_init(void) {
  /* metatile m is tiles 4m .. 4m + 3 of the room character block, palette 1; 0 is nothing */
  for (u32 m = 0; m < MT_COUNT; ++m)
    for (u32 q = 0; q < 4; ++q) metatile_table[m][q] = m == MT_VOID ? 0 : (u16)(0x1000 | (4 * m + q));
  room_marker = 0;
  for (u32 s = 0; s < 3; ++s) {
    room_stride[s] = 0;
    room_width[s] = 0;
    room_height[s] = 0;
    room_cam_x[s] = 0;
    room_cam_y[s] = 0;
  }
  room_map_ptr = &room_maps[0][0];
  room_tile_ptr = &metatile_table[0][0];
}

s32 room_coin_id(u32 room, s32 mx, s32 my) {
  for (u32 i = 0; i < COIN_SPOTS; ++i)
    if (coin_spots[i].room == room && coin_spots[i].x == mx && coin_spots[i].y == my) return (s32)i;
  return -1;
}

void room_enter(u32 room, s32 x, s32 y) {
  static const u32 zero = 0;
  current_room = room;
  bios_cpu_fast_set(&zero, room_maps, FAST_SET_FILL | (sizeof room_maps / 4));
  if (room == ROOM_MEADOW) build_meadow();
  else build_cellar();
  for (u32 i = 0; i < COIN_SPOTS; ++i)
    if (coin_spots[i].room == room && !(coins_taken & (1u << i))) put(1, coin_spots[i].x, coin_spots[i].y, MT_COIN);
  for (u32 s = 0; s < 3; ++s) {
    u16 used = s < LAYERS;
    room_stride[s] = used ? room_sizes[room].width : 0;
    room_width[s] = used ? room_sizes[room].width : 0;
    room_height[s] = used ? room_sizes[room].height : 0;
  }
  view_valid = 0;
  room_camera_follow(x, y);
}

u32 room_current(void) { return current_room; }

static void draw_tile(s32 tx, s32 ty);

/* ---- queries ----------------------------------------------------------------------------------- */

static u32 metatile(u32 slot, s32 mx, s32 my) {
  u32 w = room_sizes[current_room].width, h = room_sizes[current_room].height;
  if (mx < 0 || my < 0 || (u32)mx >= w || (u32)my >= h) return MT_VOID;
  return room_maps[slot][(u32)my * w + (u32)mx];
}

u32 room_metatile_at(s32 x, s32 y) { return metatile(0, x >> 4, y >> 4); }

/* Coins lie on the canopy layer, over any ground. */
int room_coin_at(s32 x, s32 y) { return metatile(1, x >> 4, y >> 4) == MT_COIN; }

void room_take_coin(s32 x, s32 y) {
  s32 mx = x >> 4, my = y >> 4;
  s32 id = room_coin_id(current_room, mx, my);
  if (id >= 0) coins_taken |= (u16)(1u << id);
  put(1, mx, my, MT_VOID);
  for (s32 q = 0; q < 4; ++q) draw_tile(2 * mx + (q & 1), 2 * my + (q >> 1));
}

int room_solid_at(s32 x, s32 y) {
  u32 m = room_metatile_at(x, y);
  return m == MT_VOID || m == MT_TREE || m == MT_WATER || m == MT_WALL || m == MT_ROCK;
}

/* The screen entry of room tile (tx, ty) of a layer: what the background must show there. */
static u16 tile_entry(u32 slot, s32 tx, s32 ty) {
  return metatile_table[metatile(slot, tx >> 1, ty >> 1)][((ty & 1) << 1) | (tx & 1)];
}

/* ---- camera and streaming ---------------------------------------------------------------------- */

#define WINDOW_COLUMNS 31 /* tiles touched by 240 pixels at any fine scroll */
#define WINDOW_ROWS 21

static s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

void room_camera_follow(s32 x, s32 y) {
  s32 w = room_sizes[current_room].width * 16, h = room_sizes[current_room].height * 16;
  cam_x = clamp(x - 120, 0, w > 240 ? w - 240 : 0);
  cam_y = clamp(y - 80, 0, h > 160 ? h - 160 : 0);
}

s32 room_camera_x(void) { return cam_x; }
s32 room_camera_y(void) { return cam_y; }

/* Room tile (tx, ty) lives at column tx mod 64, row ty mod 32 of the background map, the way the
   hardware wraps a scrolled 64 x 32 background. */
static void draw_tile(s32 tx, s32 ty) {
  u32 col = (u32)tx & 63, row = (u32)ty & 31;
  u32 index = (col >= 32 ? 1024 : 0) + row * 32 + (col & 31);
  for (u32 l = 0; l < LAYERS; ++l) VRAM_SCREEN(layer_screen[l])[index] = tile_entry(l, tx, ty);
}

static void draw_column(s32 tx, s32 ty) {
  for (s32 r = 0; r < WINDOW_ROWS; ++r) draw_tile(tx, ty + r);
}

static void draw_row(s32 ty, s32 tx) {
  for (s32 c = 0; c < WINDOW_COLUMNS; ++c) draw_tile(tx + c, ty);
}

/* Draws what scrolled into view since the last call: whole columns and rows at the edges, or the
   whole window after a jump. */
static void stream(void) {
  s32 tx = cam_x >> 3, ty = cam_y >> 3;
  s32 dx = tx - view_tx, dy = ty - view_ty;
  if (!view_valid || dx > 8 || dx < -8 || dy > 8 || dy < -8) {
    for (s32 r = 0; r < WINDOW_ROWS; ++r) draw_row(ty + r, tx);
  } else {
    for (s32 c = view_tx + WINDOW_COLUMNS; c < tx + WINDOW_COLUMNS; ++c) draw_column(c, ty);
    for (s32 c = tx; c < view_tx; ++c) draw_column(c, ty);
    for (s32 r = view_ty + WINDOW_ROWS; r < ty + WINDOW_ROWS; ++r) draw_row(r, tx);
    for (s32 r = ty; r < view_ty; ++r) draw_row(r, tx);
  }
  view_tx = tx;
  view_ty = ty;
  view_valid = 1;
}

void room_present(void) {
  for (u32 l = 0; l < LAYERS; ++l) {
    REG_BGHOFS(layer_bg[l]) = (u16)cam_x;
    REG_BGVOFS(layer_bg[l]) = (u16)cam_y;
    room_cam_x[l] = (u16)cam_x;
    room_cam_y[l] = (u16)cam_y;
  }
  stream();
}

void room_show(void) {
  REG_BGCNT(0) = BG_PRIO(0) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(TEXT_SCREEN);
  for (u32 l = 0; l < LAYERS; ++l)
    REG_BGCNT(layer_bg[l]) = BG_PRIO(2 - l) | BG_CHAR(ROOM_CHAR_BASE) | BG_SCREEN(layer_screen[l]) | BG_64x32;
  set_palettes_room();
  view_valid = 0;
  room_present();
  room_marker = ROOM_MARKER;
  REG_DISPCNT = DISP_MODE0 | DISP_BG(0) | DISP_BG(1) | DISP_BG(2) | DISP_OBJ | DISP_OBJ_1D;
}

void room_leave(void) { room_marker = 0; }
