@ Start-up of the stand-in cartridge: the cartridge header, stacks, IWRAM and BSS set-up, the jump to
@ main, and the interrupt entry that the BIOS calls through 0x03007FFC.
    .section .header, "ax"
    .arm
    .global _start
_start:
    b reset
    .fill 156, 1, 0             @ 0x04-0x9F: logo area, left blank
    .ascii "KESTRELGLENX"       @ 0xA0 title
    .ascii "K7QE"               @ 0xAC game code
    .ascii "01"                 @ 0xB0 maker code
    .byte 0x96                  @ 0xB2 fixed value
    .byte 0                     @ 0xB3 unit code
    .byte 0                     @ 0xB4 device type
    .fill 7, 1, 0               @ 0xB5-0xBB reserved
    .byte 0                     @ 0xBC revision
    .byte 0x40                  @ 0xBD complement: -(sum of 0xA0-0xBC) - 0x19, modulo 256
    .fill 2, 1, 0               @ 0xBE-0xBF reserved

reset:
    mov r0, #0x12               @ IRQ mode: its own stack below the BIOS area of IWRAM
    msr cpsr_c, r0
    ldr sp, =0x03007FA0
    mov r0, #0x1F               @ System mode for the game, IRQs unmasked (IME still 0)
    msr cpsr_c, r0
    ldr sp, =0x03007F00

    ldr r0, =__data_load        @ IWRAM code and initialised data come from ROM
    ldr r1, =__data_start
    ldr r2, =__data_end
1:  cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo 1b

    ldr r1, =__bss_start
    ldr r2, =__bss_end
    mov r3, #0
2:  cmp r1, r2
    strlo r3, [r1], #4
    blo 2b

    ldr r0, =main
    mov lr, pc
    bx r0
3:  b 3b
    .ltorg

@ Interrupt entry, ARM code run from IWRAM. The BIOS has saved r0-r3, r12 and lr. Acknowledges what
@ fired, records it at 0x03007FF8 so that VBlankIntrWait sees it, then lets irq_dispatch react.
    .section .iwram.irq, "ax"
    .arm
    .align 2
    .global irq_entry
irq_entry:
    mov r0, #0x04000000
    add r0, r0, #0x200
    ldrh r1, [r0]               @ IE
    ldrh r2, [r0, #2]           @ IF
    and r1, r1, r2
    strh r1, [r0, #2]           @ writing 1s clears those IF bits
    ldr r2, =0x03007FF8
    ldrh r3, [r2]
    orr r3, r3, r1
    strh r3, [r2]
    stmfd sp!, {r4, lr}         @ two registers keep the stack 8-byte aligned for C
    mov r0, r1
    ldr r3, =irq_dispatch
    mov lr, pc
    bx r3
    ldmfd sp!, {r4, lr}
    bx lr
    .ltorg
