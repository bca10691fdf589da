@ A CPU-bound loop for bench/: a running checksum over a 256-byte EWRAM buffer with loads, ALU
@ operations, stores and branches, forever. r9 = 0 (the default) runs it in Thumb from ROM, the way
@ games run most of their code; r9 = 1 runs the ARM version from IWRAM.
    .include "test.inc"
    .text
    .arm
    .global main
main:
    cmp r9, #0
    ldrne r0, =arm_loop
    bxne r0
    adr r0, thumb_loop + 1
    bx r0
    .ltorg

    .thumb
    .align 2
thumb_loop:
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

    .section .iwram, "ax"
    .arm
arm_loop:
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
