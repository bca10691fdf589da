// Register access for the sound and save cartridges.
#pragma once

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed char s8;

#define REG16(addr) (*(volatile u16*)(addr))
#define REG32(addr) (*(volatile u32*)(addr))

#define DISPCNT REG16(0x04000000)
#define PALETTE0 REG16(0x05000000)

#define SOUND2CNT_L REG16(0x04000068)
#define SOUND2CNT_H REG16(0x0400006C)
#define SOUNDCNT_L REG16(0x04000080)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)

#define DMA1SAD REG32(0x040000BC)
#define DMA1DAD REG32(0x040000C0)
#define DMA1CNT_L REG16(0x040000C4)
#define DMA1CNT_H REG16(0x040000C6)
#define DMA3SAD REG32(0x040000D4)
#define DMA3DAD REG32(0x040000D8)
#define DMA3CNT_L REG16(0x040000DC)
#define DMA3CNT_H REG16(0x040000DE)

#define TM0CNT_L REG16(0x04000100)
#define TM0CNT_H REG16(0x04000102)

// Backdrop colours that show the outcome in a screenshot.
#define COLOUR_PASS 0x03E0  // green
#define COLOUR_FAIL 0x001F  // red

static inline void show(u16 colour) {
  PALETTE0 = colour;
  DISPCNT = 0;  // mode 0, no layers: the whole screen is the backdrop
}
