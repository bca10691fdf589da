@ Sound that plays on while the CPU is halted for good: square 1 with a falling envelope and a
@ sweep, noise with a rising one, and FIFO A fed by DMA 1 on every overflow of timer 0, whose period
@ (3648 cycles) drifts against the 512-cycle samples and the lines. Nothing wakes the CPU (IE = 0),
@ so every frame is made of halted skips.
    .include "test.inc"
    .text
    .arm
    .global main
main:
    mov r8, #0x04000000
    mov r1, #0x80
    strh r1, [r8, #0x84]        @ master on
    ldr r1, =0xFF77
    strh r1, [r8, #0x80]        @ channels 1-4 on both sides, full volume
    ldr r1, =0x0B06
    strh r1, [r8, #0x82]        @ FIFO A on both sides at 100%, timer 0, reset
    mov r1, #0x17
    strh r1, [r8, #0x60]        @ sweep: time 1, up, shift 7
    ldr r1, =0xF1C0
    strh r1, [r8, #0x62]        @ square 1: volume 15, falling every envelope clock
    ldr r1, =0x8500
    strh r1, [r8, #0x64]
    ldr r1, =0x0900
    strh r1, [r8, #0x78]        @ noise: volume 0, rising every envelope clock
    ldr r1, =0x8010
    strh r1, [r8, #0x7C]
    DMA1_FEEDS_FIFO_A_FROM_ROM
    add r2, r8, #0x100
    ldr r1, =0xF1C0             @ timer 0: 3648 cycles a sample
    strh r1, [r2]
    mov r1, #0x80
    strh r1, [r2, #2]
    strb r1, [r8, #0x301]       @ halt
1:  b 1b
    .ltorg
