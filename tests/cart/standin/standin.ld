/* Memory layout of the stand-in cartridge. Code and constants stay in ROM; IWRAM code and data
   (.iwram*, .data) are copied by crt0.s. The room tables in IWRAM and the party records in EWRAM sit at
   the fixed addresses the supported game uses, so tools that read that game's memory find them. */
ENTRY(_start)
MEMORY {
  rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
  ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
  iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
}
SECTIONS {
  .text : { KEEP(*(.header)) *(.text*) *(.rodata*) . = ALIGN(4); } > rom
  .data : { __data_start = .; *(.iwram*) *(.data*) . = ALIGN(4); __data_end = .; } > iwram AT > rom
  __data_load = LOADADDR(.data);
  .bss (NOLOAD) : { __bss_start = .; *(.bss*) *(COMMON) . = ALIGN(4); __bss_end = .; } > iwram

  /* Room tables: offsets from the marker word at 0x030046FC. */
  .room_tables 0x030046FC (NOLOAD) : {
    KEEP(*(.room.marker))       /* 0x030046FC */
    . = 0x22; KEEP(*(.room.stride))    /* 0x0300471E, one halfword per map slot */
    . = 0x3A; KEEP(*(.room.width))     /* 0x03004736 */
    . = 0x40; KEEP(*(.room.height))    /* 0x0300473C */
    . = 0x46; KEEP(*(.room.camera_x))  /* 0x03004742 */
    . = 0x4C; KEEP(*(.room.camera_y))  /* 0x03004748 */
    . = 0x90; KEEP(*(.room.map_ptr))   /* 0x0300478C */
    . = 0xA0; KEEP(*(.room.tile_ptr))  /* 0x0300479C */
  }

  /* Party records and coins. */
  .party 0x02004866 (NOLOAD) : {
    KEEP(*(.party.heroes))      /* 0x02004866, two records of 0x3C bytes */
    . = 0x7A; KEEP(*(.party.coins))    /* 0x020048E0 */
  }

  /* Large work buffers: metatile maps and tables. */
  .ewram 0x02008000 (NOLOAD) : { *(.ewram*) . = ALIGN(4); __ewram_end = .; }

  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
ASSERT(__bss_end <= 0x030046FC, "IWRAM variables run into the room tables")
ASSERT(__ewram_end <= 0x02040000, "EWRAM buffers too large")
