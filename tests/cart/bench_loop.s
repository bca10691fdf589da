@ A CPU-bound loop for bench/: a running checksum over a 256-byte EWRAM buffer with loads, ALU
@ operations, stores and branches, forever. r9 picks the instruction set and where the code runs:
@ 0 Thumb from ROM (the way games run most of their code), 1 ARM from IWRAM, 2 ARM from ROM,
@ 3 Thumb from IWRAM. The copies are the same two macros, so the four figures compare like with like.
    .include "test.inc"

    .macro THUMB_LOOP
    ldr r0, =0x02000000
    movs r1, #0
    movs r3, #1
    lsls r3, r3, #8
1:  movs r2, #0
2:  ldr r4, [r0, r2]
    adds r1, r1, r4
    lsls r5, r1, #3
    eors r1, r5
    str r1, [r0, r2]
    adds r2, #4
    cmp r2, r3
    blt 2b
    b 1b
    .ltorg
    .endm

    .macro ARM_LOOP
    mov r0, #0x02000000
    mov r1, #0
1:  mov r2, #0
2:  ldr r4, [r0, r2]
    add r1, r1, r4
    eor r1, r1, r1, lsl #3
    str r1, [r0, r2]
    add r2, r2, #4
    cmp r2, #256
    blt 2b
    b 1b
    .endm

    .text
    .arm
    .global main
main:
    ldr r0, =loops
    ldr r0, [r0, r9, lsl #2]
    bx r0
    .ltorg
loops:
    .word thumb_rom_loop + 1, arm_iwram_loop, arm_rom_loop, thumb_iwram_loop + 1

    .thumb
    .align 2
thumb_rom_loop:
    THUMB_LOOP

    .arm
    .align 2
arm_rom_loop:
    ARM_LOOP

    .section .iwram, "ax"
    .arm
arm_iwram_loop:
    ARM_LOOP

    .thumb
    .align 2
thumb_iwram_loop:
    THUMB_LOOP
