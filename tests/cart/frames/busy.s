@ A game that never rests: it mixes work RAM and cartridge data in a loop and never halts.
    .syntax unified
    .arm
    .section .text
    .global _start
_start:
    ldr r4, =0x02000000
    ldr r5, =0x08000000
    mov r1, #1
    mov r2, #3
loop:
    ldr r3, [r5], #4
    add r1, r1, r3
    eor r2, r2, r1, ror #7
    str r2, [r4], #4
    bic r4, r4, #0x00FC0000     @ stay within the first 256 KiB of EWRAM
    bic r5, r5, #0x00001F00     @ and the first 256 bytes of the cartridge
    subs r6, r6, #1
    bne loop
    b loop
    .pool
