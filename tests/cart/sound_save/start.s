@ Start-up shared by the sound and save cartridges: a cartridge header (without the boot logo,
@ which nothing here checks), stacks, .data copied to IWRAM, .bss cleared, then main(). main's
@ result is left in r12 and the cartridge idles.
  .section .header, "ax"
  .arm
  .global _start
_start:
  b reset
  .fill 0xA0 - 4, 1, 0        @ boot logo area
  .ascii "QUILLMERE   "        @ title, 12 bytes
  .ascii "QMTS"                @ game code
  .ascii "QM"                  @ maker code
  .byte 0x96                   @ fixed value
  .byte 0, 0                   @ unit code, device type
  .fill 7, 1, 0                @ reserved
  .byte 0                      @ version
  .byte 0x5E                   @ header complement: -(sum of 0xA0-0xBC) - 0x19
  .byte 0, 0                   @ reserved

  .text
reset:
  mov r0, #0x12                @ IRQ mode stack
  msr cpsr_c, r0
  ldr sp, =0x03007FA0
  mov r0, #0x1F                @ System mode stack
  msr cpsr_c, r0
  ldr sp, =0x03007F00
  ldr r0, =__data_load
  ldr r1, =__data_start
  ldr r2, =__data_end
1:
  cmp r1, r2
  ldrlo r3, [r0], #4
  strlo r3, [r1], #4
  blo 1b
  ldr r1, =__bss_start
  ldr r2, =__bss_end
  mov r3, #0
2:
  cmp r1, r2
  strlo r3, [r1], #4
  blo 2b
  bl main
  mov r12, r0
idle:
  b idle
  .pool
