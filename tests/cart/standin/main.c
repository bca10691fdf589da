/* The stand-in cartridge's main loop: start-up, interrupts, the three screens (title, rooms, journal)
   and the hero's movement. Each frame idles in VBlankIntrWait, then shows what the previous frame
   decided, reads the buttons, plays one frame and mixes the next frame of music. */
#include "standin.h"

/* Advanced in irq_dispatch and read from the main flow, hence volatile. */
volatile u32 frame_count;

enum Screen { SCREEN_TITLE, SCREEN_ROOM, SCREEN_JOURNAL };
static u32 screen;
static u16 keys_held, keys_hit;
static Point hero;        /* centre of the hero sprite, in room pixels */
static u32 hero_metatile; /* ground under the hero */
static s32 hero_cell;     /* metatile index under the hero, to notice stepping onto a new one */
static u32 down_frames;   /* counting down to waking at camp after the whole party fell */
static u32 play_frames;
static u32 journal_scroll;
static SaveData saved;
static int have_save;

#define SPAWN_X (12 * 16 + 8)
#define SPAWN_Y (10 * 16 + 8)
#define JOURNAL_TEXT 26
#define JOURNAL_SKY 28
#define JOURNAL_FRAME 30
#define JOURNAL_PAPER 31

/* ---- interrupts ------------------------------------------------------------------------------ */

static volatile int gradient_on;
/* One backdrop colour for each of the 160 visible lines. It is filled before interrupts are
   enabled, so the handler finds it complete. */
static u16 gradient[160];

/* Switching off only stops further writes: palette entry 0 keeps the last line's colour until
   something else sets it. */
void hblank_gradient(int on) { gradient_on = on; }

/* Called by irq_entry (crt0.s) with the interrupts that fired. */
void irq_dispatch(u32 flags) {
  if (flags & IRQ_VBLANK) {
    ++frame_count;
    sound_vblank();
    if (gradient_on) PALETTE_BG[0] = gradient[0];
  }
  if ((flags & IRQ_HBLANK) && gradient_on) {
    /* colour the backdrop of the line about to be drawn */
    u32 line = REG_VCOUNT + 1u;
    if (line < 160) PALETTE_BG[0] = gradient[line];
  }
}

static void make_gradient(void) {
  for (s32 y = 0; y < 160; ++y) {
    /* Red runs from 2 to 18, green from 2 to 8 and blue from 10 down to 3, all within five bits.
       At y = 80 the three are 10, 5 and 7. */
    s32 r = 2 + bios_div(y * 16, 159, 0), g = 2 + bios_div(y * 6, 159, 0), b = 10 - bios_div(y * 7, 159, 0);
    gradient[y] = RGB(r, g, b);
  }
}

static void hide_sprites(void) {
  /* Only the first of each sprite's four halfwords changes. present_room rewrites sprite 0, which
     brings the hero back. */
  for (u32 i = 0; i < 128; ++i) OAM[4 * i] = 0x0200; /* not displayed */
}

/* ---- title ----------------------------------------------------------------------------------- */

static void show_title(void) {
  /* The display stays blanked while maps and palettes change, and the last write to REG_DISPCNT
     turns it on again. */
  REG_DISPCNT = DISP_FORCE_BLANK;
  room_leave();
  party_clear(); /* no party on the title: tools reading the records see zeros */
  hide_sprites();
  set_palettes_ui();
  clear_screen_block(TEXT_SCREEN, 2);
  volatile u16* text = VRAM_SCREEN(TEXT_SCREEN);
  draw_logo(VRAM_SCREEN(LOGO_SCREEN), 3, 4, "KESTREL GLEN");
  text_put(text, 32, 2, 8, "A QUILLMERE TEST CARTRIDGE");
  text_put(text, 32, 2, 15, have_save ? "START: CONTINUE SAVED GAME" : "START: NEW GAME");
  text_put(text, 32, 4, 18, "MADE FOR QUILLMERE TESTS");
  for (u32 b = 0; b < 2; ++b) {
    REG_BGHOFS(b) = 0;
    REG_BGVOFS(b) = 0;
  }
  REG_BGCNT(0) = BG_PRIO(0) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(TEXT_SCREEN);
  REG_BGCNT(1) = BG_PRIO(1) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(LOGO_SCREEN);
  hblank_gradient(1);
  screen = SCREEN_TITLE;
  REG_DISPCNT = DISP_MODE0 | DISP_BG(0) | DISP_BG(1);
}

/* Numbers metatiles with a fixed 256 per row, so they are unique in rooms narrower than that. The
   spawn point (200, 168) gives 10 * 256 + 12 = 2572. */
static s32 cell_of(Point p) { return (p.y >> 4) * 256 + (p.x >> 4); }

/* ---- rooms ----------------------------------------------------------------------------------- */

static void enter_room(u32 room, s32 x, s32 y) {
  REG_DISPCNT = DISP_FORCE_BLANK;
  hblank_gradient(0);
  hero.x = x;
  hero.y = y;
  room_enter(room, x, y);
  /* Must follow room_enter, because the lookup reads the map and size of the current room. */
  hero_metatile = room_metatile_at(x, y);
  /* Marks the arrival metatile as already stepped on, so closing the journal while standing on
     thorns does not hurt again. */
  hero_cell = cell_of(hero);
  clear_screen_block(TEXT_SCREEN, 1);
  /* A message may still be running when the journal closes. Without this its box would stay
     missing, as message_draw skips unchanged text. */
  message_refresh();
  for (u32 b = 0; b < 4; ++b) {
    REG_BGHOFS(b) = 0;
    REG_BGVOFS(b) = 0;
  }
  screen = SCREEN_ROOM;
  room_show();
}

static void start_game(void) {
  if (have_save) {
    party_clear();
    for (u32 h = 0; h < 2; ++h) {
      party_heroes[h].hp = saved.hero[h][0];
      party_heroes[h].hp_max = saved.hero[h][1];
      party_heroes[h].level = saved.hero[h][2];
      party_heroes[h].pp = saved.hero[h][3];
      party_heroes[h].pp_max = saved.hero[h][4];
    }
    party_coins = saved.coins;
    /* The mask keeps the lead a valid index into the two records. */
    party_lead = saved.lead & 1;
    party_pickups = saved.pickups;
    /* Must be restored before enter_room, which lays out only the coins not marked here. */
    coins_taken = saved.taken;
    enter_room(saved.room < ROOM_COUNT ? saved.room : ROOM_MEADOW, saved.x, saved.y);
    message_show("WELCOME BACK.", 0);
  } else {
    party_new_game();
    coins_taken = 0;
    enter_room(ROOM_MEADOW, SPAWN_X, SPAWN_Y);
    message_show("D-PAD: WALK  A: SPARK", "SELECT: SAVE  START: JOURNAL");
  }
  /* The save holds no play time, so the journal counts from this start in both cases. */
  play_frames = 0;
}

static void save_game(void) {
  SaveData d;
  d.room = (u16)room_current();
  d.x = (u16)hero.x;
  d.y = (u16)hero.y;
  d.coins = party_coins;
  d.taken = coins_taken;
  d.lead = party_lead;
  d.pickups = party_pickups;
  d.unused[0] = d.unused[1] = 0;
  for (u32 h = 0; h < 2; ++h) {
    d.hero[h][0] = party_heroes[h].hp;
    d.hero[h][1] = party_heroes[h].hp_max;
    d.hero[h][2] = party_heroes[h].level;
    d.hero[h][3] = party_heroes[h].pp;
    d.hero[h][4] = party_heroes[h].pp_max;
  }
  if (save_write(&d)) {
    /* The copy in RAM changes only after a successful write, so a failure leaves the earlier one
       in place. */
    saved = d;
    have_save = 1;
    sfx_chime();
    message_show("GAME SAVED.", 0);
  } else {
    message_show("THE SAVE FAILED.", 0);
  }
}

/* Moves one pixel unless the hero's 11 x 11 box would overlap something solid. */
static void try_move(s32 dx, s32 dy) {
  s32 x = hero.x + dx, y = hero.y + dy;
  /* Four corners are enough: a box 11 pixels wide cannot straddle a 16-pixel metatile without a
     corner in it. Outside the room counts as solid too. */
  if (room_solid_at(x - 5, y - 5) || room_solid_at(x + 5, y - 5) || room_solid_at(x - 5, y + 5) ||
      room_solid_at(x + 5, y + 5))
    return;
  hero.x = x;
  hero.y = y;
}

static void stepped_on(u32 m) {
  /* Coins come before the switch because stairs change both the room and the hero's position. */
  if (room_coin_at(hero.x, hero.y)) {
    room_take_coin(hero.x, hero.y);
    party_pickup_coins();
  }
  switch (m) {
    case MT_THORNS: party_small_hit(); break;
    case MT_EMBER: party_large_hit(); break;
    /* Both stairs put the hero one metatile below the matching staircase: the cellar's is at (7,
       1) and arrival is at (7, 2), so he does not stand on it. */
    case MT_STAIRS_DOWN: enter_room(ROOM_CELLAR, 7 * 16 + 8, 2 * 16 + 8); break;
    case MT_STAIRS_UP: enter_room(ROOM_MEADOW, 12 * 16 + 8, 7 * 16 + 8); break;
    default: break;
  }
}

static void open_journal(void);

static void update_room(void) {
  ++play_frames;
  message_tick();
  /* While the party is down, buttons are ignored but messages and the play clock run on. Set to
     120, the counter reaches zero on the 120th update after the fall. */
  if (down_frames) {
    if (--down_frames == 0) {
      party_revive();
      enter_room(ROOM_MEADOW, SPAWN_X, SPAWN_Y);
    }
    return;
  }
  if (keys_hit & KEY_START) {
    open_journal();
    return;
  }
  if (keys_hit & KEY_SELECT) save_game();
  if (keys_hit & KEY_L) party_switch_lead();
  if (keys_hit & KEY_R) party_large_hit(); /* sparring */
  if (keys_hit & KEY_A) {
    /* This is the ground found at the end of the previous update, before this frame's movement. */
    if (hero_metatile == MT_SHRINE) party_heal_all();
    else party_cast_spark();
  }
  /* Opposite directions held together cancel to zero. */
  s32 dx = (keys_held & KEY_RIGHT ? 1 : 0) - (keys_held & KEY_LEFT ? 1 : 0);
  s32 dy = (keys_held & KEY_DOWN ? 1 : 0) - (keys_held & KEY_UP ? 1 : 0);
  /* B takes two one-pixel steps instead of one of two pixels, so the hero still stops flush
     against a wall. Testing each axis separately lets him slide along it when moving diagonally. */
  for (u32 s = keys_held & KEY_B ? 2 : 1; s > 0; --s) {
    if (dx) try_move(dx, 0);
    if (dy) try_move(0, dy);
  }
  hero_metatile = room_metatile_at(hero.x, hero.y);
  if (cell_of(hero) != hero_cell) {
    /* Recorded before stepped_on, since stairs call enter_room, which sets the cell for the new
       room and must not be overwritten. */
    hero_cell = cell_of(hero);
    stepped_on(hero_metatile);
  }
  if (screen == SCREEN_ROOM) room_camera_follow(hero.x, hero.y);
  if (party_all_down() && !down_frames) down_frames = 120;
}

static void present_room(void) {
  room_present();
  /* Turns the hero's centre into the sprite's top-left corner on screen. At (200, 168) in the
     meadow the camera is at (80, 88), giving (112, 72). */
  s32 sx = hero.x - room_camera_x() - 8, sy = hero.y - room_camera_y() - 8;
  OAM[0] = (u16)(sy & 0xFF);                          /* square, 16 colours */
  OAM[1] = (u16)((sx & 0x1FF) | 0x4000);              /* 16 x 16 */
  OAM[2] = (u16)(0 | (2 << 10) | (party_lead << 12)); /* tile 0, beside the ground, the lead's colours */
  hud_draw(VRAM_SCREEN(TEXT_SCREEN));
  message_draw(VRAM_SCREEN(TEXT_SCREEN));
}

/* ---- journal: the second screen layout, text and sky on 64 x 32 maps ------------------------- */

static void open_journal(void) {
  REG_DISPCNT = DISP_FORCE_BLANK;
  room_leave();
  hide_sprites();
  set_palettes_ui();
  /* Six blocks, 26 to 31: two each for text and sky, one each for frame and paper. */
  clear_screen_block(JOURNAL_TEXT, 6);
  volatile u16* sky = VRAM_SCREEN(JOURNAL_SKY);
  for (u32 i = 0; i < 2048; ++i) {
    /* The top five bits of a multiplicative hash give 0 to 31. Values 0 to 2 pick one star, 3 to 5
       the other and the rest stay empty, so the sky is the same at each opening. */
    u32 h = (i * 2654435761u) >> 27;
    sky[i] = h < 3 ? UI_TILE_STAR : h < 6 ? UI_TILE_STAR + 1 : 0;
  }
  text_box(VRAM_SCREEN(JOURNAL_FRAME), 1, 4, 28, 16);
  for (s32 y = 5; y < 19; ++y)
    for (s32 x = 2; x < 28; ++x) {
      /* Empties the inside of the box, columns 2 to 27 and rows 5 to 18, so the paper on the layer
         behind shows through. */
      VRAM_SCREEN(JOURNAL_FRAME)[y * 32 + x] = 0;
      VRAM_SCREEN(JOURNAL_PAPER)[y * 32 + x] = UI_TILE_PAPER;
    }
  for (u32 b = 0; b < 4; ++b) {
    REG_BGHOFS(b) = 0;
    REG_BGVOFS(b) = 0;
  }
  /* Lower priority numbers lie in front: text, frame, paper, then sky. */
  REG_BGCNT(0) = BG_PRIO(0) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(JOURNAL_TEXT) | BG_64x32;
  REG_BGCNT(1) = BG_PRIO(3) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(JOURNAL_SKY) | BG_64x32;
  REG_BGCNT(2) = BG_PRIO(1) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(JOURNAL_FRAME);
  REG_BGCNT(3) = BG_PRIO(2) | BG_CHAR(UI_CHAR_BASE) | BG_SCREEN(JOURNAL_PAPER);
  journal_draw(VRAM_SCREEN(JOURNAL_TEXT), play_frames);
  hblank_gradient(1);
  screen = SCREEN_JOURNAL;
  REG_DISPCNT = DISP_MODE0 | DISP_BG(0) | DISP_BG(1) | DISP_BG(2) | DISP_BG(3);
}

static void update_journal(void) {
  ++play_frames;
  ++journal_scroll;
  /* Rebuilds the room around the unchanged hero position; coins already taken stay gone through
     coins_taken. */
  if (keys_hit & (KEY_START | KEY_B)) enter_room(room_current(), hero.x, hero.y);
}

/* ---- the loop -------------------------------------------------------------------------------- */

static void update(void) {
  switch (screen) {
    case SCREEN_TITLE:
      /* "PRESS START" blinks */
      text_put(VRAM_SCREEN(TEXT_SCREEN), 32, 10, 12, (frame_count & 32) ? "           " : "PRESS START");
      if (keys_hit & KEY_START) start_game();
      break;
    case SCREEN_ROOM: update_room(); break;
    case SCREEN_JOURNAL: update_journal(); break;
  }
}

static void present(void) {
  switch (screen) {
    case SCREEN_ROOM: present_room(); break;
    case SCREEN_JOURNAL:
      /* Half a pixel per frame; the 512-pixel-wide map wraps without a seam. */
      REG_BGHOFS(1) = (u16)(journal_scroll >> 1); /* the stars drift */
      journal_draw(VRAM_SCREEN(JOURNAL_TEXT), play_frames);
      break;
    default: break;
  }
}

int main(void) {
  static const u32 zero = 0;
  REG_DISPCNT = DISP_FORCE_BLANK;
  REG_WAITCNT = 0x4317; /* the usual cartridge timings, prefetch on */
  bios_cpu_fast_set(&zero, (void*)VRAM, FAST_SET_FILL | (0x18000 / 4));
  hide_sprites();
  party_clear();
  rooms_init();
  gfx_init();
  make_gradient();
  /* Read before show_title, which words its START line by the result. */
  have_save = save_read(&saved);
  sound_init();

  /* The handler goes in first and the master enable comes last, so no interrupt arrives without
     one. Sound is set up earlier because the V-blank handler calls into it. */
  IRQ_HANDLER_SLOT = (u32)irq_entry;
  REG_DISPSTAT = STAT_VBLANK_IRQ | STAT_HBLANK_IRQ;
  REG_IE = IRQ_VBLANK | IRQ_HBLANK;
  REG_IME = 1;

  show_title();
  u16 previous = 0;
  for (;;) {
    bios_vblank_intr_wait();
    /* Runs straight after the wait so that video writes begin in V-blank. */
    present();
    /* The key register reads 0 for a pressed button, hence the inversion. */
    u16 held = (u16)(~REG_KEYINPUT & KEY_ALL);
    /* Keeps only newly pressed buttons: with A held before and A and START held now, only START
       remains. */
    keys_hit = held & (u16)~previous;
    keys_held = held;
    previous = held;
    update();
    sound_mix_frame();
  }
}
