/* The party: two heroes' records and the coin purse at the EWRAM addresses the supported game uses
   (cheats and rumble read them there), the ways play changes them, the heads-up display, the text
   box messages and the journal page. */
#include "standin.h"

/* Placed by standin.ld: the first record at 0x02004866, the second 0x3C bytes later, coins at
   0x020048E0. Zero (implausible) until a game starts, so nothing treats the title as play. */
Hero party_heroes[2] __attribute__((section(".party.heroes"), aligned(2)));
u16 party_coins __attribute__((section(".party.coins"), aligned(2)));

u16 party_lead;    /* the hero in front: the one hazards hurt and spells cost */
u16 party_pickups; /* coin pickups since the last level-up */

#define MAX_STAT 999
#define MAX_COINS 9999
#define COINS_PER_PICKUP 10
#define PICKUPS_PER_LEVEL 3

static const char* const names[2] = {"ARDEN", "MIRA"};
const char* hero_name(u32 hero) { return names[hero & 1]; }

static void set_hero(u32 h, u16 hp, u16 pp, u16 level) {
  Hero* r = &party_heroes[h];
  r->hp = r->hp_max = hp;
  r->pp = r->pp_max = pp;
  r->level = level;
}

void party_clear(void) {
  static const u32 zero = 0;
  bios_cpu_fast_set(&zero, party_heroes, FAST_SET_FILL | (sizeof party_heroes / 4));
  party_coins = 0;
  party_lead = 0;
  party_pickups = 0;
}

void party_new_game(void) {
  party_clear();
  set_hero(0, 48, 20, 3);
  set_hero(1, 36, 32, 3);
}

/* ---- messages -------------------------------------------------------------------------------- */

#define MESSAGE_FRAMES 150
static char message[2][29];
static u32 message_frames;
static int message_dirty;

static void copy_line(char* dst, const char* src) {
  u32 i = 0;
  for (; src && src[i] && i < 28; ++i) dst[i] = src[i];
  dst[i] = 0;
}

void message_show(const char* line1, const char* line2) {
  copy_line(message[0], line1);
  copy_line(message[1], line2);
  message_frames = MESSAGE_FRAMES;
  message_dirty = 1;
}

/* The text layer was cleared: draw the box again if a message is showing. */
void message_refresh(void) { message_dirty = 1; }

void message_tick(void) {
  if (message_frames && --message_frames == 0) message_dirty = 1;
}

/* The text box: rows 16-19 of the text layer, cleared when no message is showing. */
void message_draw(volatile u16* map) {
  if (!message_dirty) return;
  message_dirty = 0;
  for (u32 i = 16 * 32; i < 20 * 32; ++i) map[i] = 0;
  if (!message_frames) return;
  text_box(map, 0, 16, 30, 4);
  text_boxed(1);
  text_put(map, 32, 1, 17, message[0]);
  text_put(map, 32, 1, 18, message[1]);
  text_boxed(0);
}

/* ---- changes through play ---------------------------------------------------------------------- */

static char line[29];
static void compose(const char* a, const char* b) {
  copy_line(line, a);
  u32 n = 0;
  while (line[n]) ++n;
  for (u32 i = 0; b[i] && n < 28; ++i) line[n++] = b[i];
  line[n] = 0;
}

void party_hurt(u32 h, u32 amount) {
  Hero* r = &party_heroes[h];
  if (r->hp == 0) return;
  r->hp = amount >= r->hp ? 0 : (u16)(r->hp - amount);
  if (r->hp == 0) {
    sfx_knockout();
    compose(hero_name(h), " IS KNOCKED OUT!");
    message_show(line, party_all_down() ? "THE PARTY FALLS..." : "L: SWITCH LEAD");
    if (party_heroes[h ^ 1].hp) party_lead = (u16)(h ^ 1);
  } else {
    sfx_hit(amount * 10 >= r->hp_max);
    compose(hero_name(h), amount * 10 >= r->hp_max ? " TAKES A HEAVY BLOW." : " IS SCRATCHED.");
    message_show(line, 0);
  }
}

/* Thorns: a scratch of 2 HP, under a tenth of anyone's maximum. */
void party_small_hit(void) { party_hurt(party_lead, 2); }

/* Embers and sparring: a third of the lead hero's maximum. */
void party_large_hit(void) {
  u32 h = party_lead;
  party_hurt(h, (party_heroes[h].hp_max + 2) / 3);
}

void party_heal_all(void) {
  for (u32 h = 0; h < 2; ++h) {
    party_heroes[h].hp = party_heroes[h].hp_max;
    party_heroes[h].pp = party_heroes[h].pp_max;
  }
  sfx_chime();
  message_show("THE SHRINE GLOWS.", "THE PARTY IS RESTORED.");
}

static u16 raise(u16 v, u32 by) { return (u16)(v + by > MAX_STAT ? MAX_STAT : v + by); }

static void level_up(void) {
  for (u32 h = 0; h < 2; ++h) {
    Hero* r = &party_heroes[h];
    r->level = raise(r->level, 1);
    r->hp_max = raise(r->hp_max, 4);
    if (r->hp) r->hp = raise(r->hp, 4);
    r->pp_max = raise(r->pp_max, 2);
    r->pp = raise(r->pp, 2);
  }
  sfx_chime();
  message_show("LEVEL UP!", "MAX HP +4  MAX PP +2");
}

void party_pickup_coins(void) {
  party_coins = (u16)(party_coins + COINS_PER_PICKUP > MAX_COINS ? MAX_COINS : party_coins + COINS_PER_PICKUP);
  sfx_pickup();
  if (++party_pickups >= PICKUPS_PER_LEVEL) {
    party_pickups = 0;
    level_up();
  } else {
    message_show("FOUND 10 COINS.", 0);
  }
}

int party_cast_spark(void) {
  Hero* r = &party_heroes[party_lead];
  if (r->pp < 3) {
    message_show("NOT ENOUGH PP.", 0);
    return 0;
  }
  r->pp = (u16)(r->pp - 3);
  sfx_hit(0);
  compose(hero_name(party_lead), " CASTS SPARK!");
  message_show(line, "-3 PP");
  return 1;
}

void party_switch_lead(void) {
  if (party_heroes[party_lead ^ 1].hp == 0) {
    compose(hero_name(party_lead ^ 1), " CANNOT FIGHT.");
    message_show(line, 0);
    return;
  }
  party_lead ^= 1;
  compose(hero_name(party_lead), " TAKES THE LEAD.");
  message_show(line, 0);
}

int party_all_down(void) { return party_heroes[0].hp == 0 && party_heroes[1].hp == 0; }

void party_revive(void) {
  for (u32 h = 0; h < 2; ++h) party_heroes[h].hp = (u16)((party_heroes[h].hp_max + 1) / 2);
  party_lead = 0;
  message_show("THE PARTY WAKES AT CAMP.", 0);
}

/* ---- display ---------------------------------------------------------------------------------- */

static void hero_line(volatile u16* map, u32 columns, s32 col, s32 row, u32 h) {
  const Hero* r = &party_heroes[h];
  text_put(map, columns, col, row, h == party_lead ? "*" : " ");
  text_put(map, columns, col + 1, row, hero_name(h));
  text_put(map, columns, col + 7, row, "HP");
  text_number(map, columns, col + 10, row, r->hp, 3);
  text_put(map, columns, col + 13, row, "/");
  text_number(map, columns, col + 14, row, r->hp_max, 3);
  text_put(map, columns, col + 18, row, "PP");
  text_number(map, columns, col + 21, row, r->pp, 3);
  text_put(map, columns, col + 24, row, "/");
  text_number(map, columns, col + 25, row, r->pp_max, 3);
}

/* Rows 0-2 of the text layer: both heroes and the purse, on the box fill. */
void hud_draw(volatile u16* map) {
  for (u32 i = 0; i < 3 * 32; ++i) map[i] = UI_TILE_FILL;
  text_boxed(1);
  for (u32 h = 0; h < 2; ++h) hero_line(map, 32, 0, (s32)h, h);
  text_put(map, 32, 0, 2, " COINS");
  text_number(map, 32, 7, 2, party_coins, 4);
  text_put(map, 32, 11, 2, "   LV");
  text_number(map, 32, 17, 2, party_heroes[party_lead].level, 2);
  if (!party_heroes[party_lead].hp) text_put(map, 32, 22, 2, "KO");
  text_boxed(0);
}

/* The journal: a 64-column text page with the party's details and the time played. */
void journal_draw(volatile u16* map, u32 frames) {
  text_put(map, 64, 9, 2, "JOURNAL");
  for (u32 h = 0; h < 2; ++h) {
    const Hero* r = &party_heroes[h];
    s32 row = 5 + 4 * (s32)h;
    text_put(map, 64, 3, row, hero_name(h));
    text_put(map, 64, 10, row, "LV");
    text_number(map, 64, 13, row, r->level, 2);
    text_put(map, 64, 17, row, r->hp ? "  " : "KO");
    text_put(map, 64, 4, row + 1, "HP");
    text_number(map, 64, 7, row + 1, r->hp, 3);
    text_put(map, 64, 10, row + 1, "/");
    text_number(map, 64, 11, row + 1, r->hp_max, 3);
    text_put(map, 64, 16, row + 1, "PP");
    text_number(map, 64, 19, row + 1, r->pp, 3);
    text_put(map, 64, 22, row + 1, "/");
    text_number(map, 64, 23, row + 1, r->pp_max, 3);
  }
  text_put(map, 64, 3, 14, "COINS");
  text_number(map, 64, 10, 14, party_coins, 4);
  /* the time played from the frame count: 3600 frames a minute */
  s32 rest;
  s32 minutes = bios_div((s32)frames, 3600, &rest);
  text_put(map, 64, 3, 16, "TIME");
  text_number(map, 64, 10, 16, (u32)minutes, 3);
  text_put(map, 64, 13, 16, ":");
  text_number(map, 64, 14, 16, (u32)bios_div(rest, 60, 0), 2);
  text_put(map, 64, 3, 18, "START: BACK");
}
