/* Shared declarations of the stand-in cartridge's modules. */
#ifndef STANDIN_H
#define STANDIN_H

#include "gba.h"

/* ---- graphics (gfx.c) ---------------------------------------------------------------------- */
/* VRAM plan: screen blocks 0-3 hold the two room layers (64 x 32 each), 6 the text layer, 7 the
   title logo, 26-31 the journal; character base 1 the room tiles, base 2 font and interface tiles. */
#define ROOM_CHAR_BASE 1
#define UI_CHAR_BASE 2
#define TEXT_SCREEN 6
#define LOGO_SCREEN 7
#define UI_TILE_FILL 96     /* opaque box fill */
#define UI_TILE_BORDER 97   /* box edges: top, bottom, left, right, then four corners */
#define UI_TILE_STAR 105    /* clear tiles with a star: 105, 106 */
#define UI_TILE_PAPER 107   /* journal backdrop */
#define LOGO_TILE_BASE 128  /* doubled glyphs of the logo, four tiles each */
#define FONT_BOXED_BASE 192 /* the font again, over the box fill */

void gfx_init(void);
void clear_screen_block(u32 block, u32 count);
/* Writes text into a 32- or 64-column map at (col, row); characters outside the font are spaces. */
void text_put(volatile u16* map, u32 columns, s32 col, s32 row, const char* text);
/* Text after text_boxed(1) sits on the box fill instead of a clear background. */
void text_boxed(int on);
/* Writes n as `width` decimal digits with leading zeros. */
void text_number(volatile u16* map, u32 columns, s32 col, s32 row, u32 n, u32 width);
void text_box(volatile u16* map, s32 col, s32 row, s32 w, s32 h);
void draw_logo(volatile u16* map, s32 col, s32 row, const char* text);
void set_palettes_room(void);
void set_palettes_ui(void);

/* ---- rooms (rooms.c) ----------------------------------------------------------------------- */
enum Metatile {
  MT_VOID,
  MT_GRASS,
  MT_FLOWERS,
  MT_PATH,
  MT_WATER,
  MT_TREE,
  MT_COIN,
  MT_THORNS,
  MT_EMBER,
  MT_STAIRS_DOWN,
  MT_FLOOR,
  MT_WALL,
  MT_STAIRS_UP,
  MT_SHRINE,
  MT_CROWN,
  MT_LANTERN,
  MT_ROCK,
  MT_COUNT
};
enum RoomId { ROOM_MEADOW, ROOM_CELLAR, ROOM_COUNT };

typedef struct {
  s32 x, y; /* the hero's feet, in room pixels */
} Point;

void rooms_init(void);
void room_enter(u32 room, s32 x, s32 y);
void room_leave(void); /* clears the marker word: the screen is no longer a room */
void room_show(void);  /* registers and a full redraw of the visible window */
u32 room_current(void);
u32 room_metatile_at(s32 x, s32 y); /* ground layer at a room pixel */
int room_solid_at(s32 x, s32 y);
int room_coin_at(s32 x, s32 y);
void room_take_coin(s32 x, s32 y); /* marks it taken and clears it from the map and the screen */
void room_camera_follow(s32 x, s32 y);
void room_present(void); /* scroll registers, camera tables, streamed VRAM */
s32 room_camera_x(void);
s32 room_camera_y(void);
/* Coin pickups are numbered across the cartridge; taken ones stay taken in a save. */
s32 room_coin_id(u32 room, s32 mx, s32 my);
extern u16 coins_taken;

/* ---- party and heads-up display (party.c) --------------------------------------------------- */
typedef struct {
  u16 hp, hp_max, level, pp, pp_max;
  u16 reserved[25]; /* the record is 0x3C bytes long */
} Hero;

extern Hero party_heroes[2];
extern u16 party_coins;
extern u16 party_lead;
extern u16 party_pickups;

void party_new_game(void);
void party_clear(void);
void party_hurt(u32 hero, u32 amount);
void party_small_hit(void);
void party_large_hit(void);
void party_heal_all(void);
void party_pickup_coins(void);
int party_cast_spark(void);
void party_switch_lead(void);
int party_all_down(void);
void party_revive(void);
const char* hero_name(u32 hero);
void hud_draw(volatile u16* map);
void journal_draw(volatile u16* map, u32 frames);

/* messages in the text box, shown for a while */
void message_show(const char* line1, const char* line2);
void message_draw(volatile u16* map);
void message_tick(void);
void message_refresh(void);

/* ---- save (save.c) -------------------------------------------------------------------------- */
typedef struct {
  u8 magic[8]; /* two zero bytes and "NRHCME", as the supported game's save begins */
  u16 room, x, y, coins;
  u16 taken, lead, pickups;
  u16 hero[2][5]; /* hp, hp_max, level, pp, pp_max */
  u16 unused[2];  /* fills the last EEPROM block */
  u16 checksum;
} SaveData;

int save_write(const SaveData* data);
int save_read(SaveData* data);

/* ---- sound (sound.c) ------------------------------------------------------------------------ */
void sound_init(void);
void sound_vblank(void);
void sound_mix_frame(void);
void sfx_pickup(void);
void sfx_hit(int large);
void sfx_knockout(void);
void sfx_chime(void);

/* ---- main.c --------------------------------------------------------------------------------- */
extern volatile u32 frame_count;
void hblank_gradient(int on);

#endif
