/* Hardware registers, memory areas and the BIOS calls the stand-in cartridge uses. */
#ifndef STANDIN_GBA_H
#define STANDIN_GBA_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed char s8;
typedef signed short s16;
typedef signed int s32;

#define REG16(a) (*(volatile u16*)(a))
#define REG32(a) (*(volatile u32*)(a))

/* display */
#define REG_DISPCNT REG16(0x04000000)
#define REG_DISPSTAT REG16(0x04000004)
#define REG_VCOUNT REG16(0x04000006)
#define REG_BGCNT(n) REG16(0x04000008 + 2 * (n))
#define REG_BGHOFS(n) REG16(0x04000010 + 4 * (n))
#define REG_BGVOFS(n) REG16(0x04000012 + 4 * (n))

#define DISP_MODE0 0x0000
#define DISP_FORCE_BLANK 0x0080
#define DISP_OBJ_1D 0x0040
#define DISP_BG(n) (0x0100 << (n))
#define DISP_OBJ 0x1000

#define STAT_VBLANK_IRQ 0x0008
#define STAT_HBLANK_IRQ 0x0010

/* BGnCNT: priority, character base (16 KiB units), screen base (2 KiB units), size 1 = 64 x 32 */
#define BG_PRIO(p) (p)
#define BG_CHAR(c) ((c) << 2)
#define BG_SCREEN(s) ((s) << 8)
#define BG_64x32 0x4000

/* sound */
#define REG_SOUND1CNT_L REG16(0x04000060)
#define REG_SOUND1CNT_H REG16(0x04000062)
#define REG_SOUND1CNT_X REG16(0x04000064)
#define REG_SOUND2CNT_L REG16(0x04000068)
#define REG_SOUND2CNT_H REG16(0x0400006C)
#define REG_SOUND4CNT_L REG16(0x04000078)
#define REG_SOUND4CNT_H REG16(0x0400007C)
#define REG_SOUNDCNT_L REG16(0x04000080)
#define REG_SOUNDCNT_H REG16(0x04000082)
#define REG_SOUNDCNT_X REG16(0x04000084)
#define REG_SOUNDBIAS REG16(0x04000088)
#define FIFO_A_ADDR 0x040000A0

/* DMA channel n: source, destination, count, control */
#define REG_DMASAD(n) REG32(0x040000B0 + 12 * (n))
#define REG_DMADAD(n) REG32(0x040000B4 + 12 * (n))
#define REG_DMACNT_L(n) REG16(0x040000B8 + 12 * (n))
#define REG_DMACNT_H(n) REG16(0x040000BA + 12 * (n))
#define DMA_ENABLE 0x8000
#define DMA_START_SPECIAL 0x3000
#define DMA_32BIT 0x0400
#define DMA_REPEAT 0x0200
#define DMA_DEST_FIXED 0x0040

/* timers */
#define REG_TMCNT_L(n) REG16(0x04000100 + 4 * (n))
#define REG_TMCNT_H(n) REG16(0x04000102 + 4 * (n))
#define TIMER_ENABLE 0x0080

/* keys: KEYINPUT reads 0 for a pressed button */
#define REG_KEYINPUT REG16(0x04000130)
#define KEY_A 0x0001
#define KEY_B 0x0002
#define KEY_SELECT 0x0004
#define KEY_START 0x0008
#define KEY_RIGHT 0x0010
#define KEY_LEFT 0x0020
#define KEY_UP 0x0040
#define KEY_DOWN 0x0080
#define KEY_R 0x0100
#define KEY_L 0x0200
#define KEY_ALL 0x03FF

/* interrupts */
#define REG_IE REG16(0x04000200)
#define REG_IF REG16(0x04000202)
#define REG_WAITCNT REG16(0x04000204)
#define REG_IME REG16(0x04000208)
#define IRQ_VBLANK 0x0001
#define IRQ_HBLANK 0x0002
/* where the BIOS looks for the game's interrupt handler */
#define IRQ_HANDLER_SLOT REG32(0x03007FFC)

/* memory */
#define PALETTE_BG ((volatile u16*)0x05000000)
#define PALETTE_OBJ ((volatile u16*)0x05000200)
#define VRAM ((volatile u16*)0x06000000)
#define VRAM_CHAR(c) ((volatile u16*)(0x06000000 + 0x4000 * (c)))
#define VRAM_SCREEN(s) ((volatile u16*)(0x06000000 + 0x800 * (s)))
#define VRAM_OBJ ((volatile u16*)0x06010000)
#define OAM ((volatile u16*)0x07000000)

#define RGB(r, g, b) ((u16)((r) | ((g) << 5) | ((b) << 10)))

/* BIOS calls (bios.s) */
void bios_vblank_intr_wait(void);                                /* SWI 0x05 */
s32 bios_div(s32 numerator, s32 denominator, s32* remainder);    /* SWI 0x06 */
void bios_cpu_fast_set(const void* src, void* dst, u32 control); /* SWI 0x0C */
void bios_rl_uncomp_vram(const void* src, void* dst);            /* SWI 0x15 */
#define FAST_SET_FILL (1u << 24)

/* the interrupt entry point (crt0.s) */
void irq_entry(void);

#endif
