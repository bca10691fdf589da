/* Memory layout of the test BIOS image: everything at address 0. */
ENTRY(_start)
SECTIONS {
  .text 0 : { *(.text*) *(.rodata*) . = ALIGN(4); }
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) *(.data*) *(.bss*) }
}
