@ A game at rest: it enables the VBlank interrupt and waits for it with VBlankIntrWait, counting
@ the frames it saw in IWRAM at 0x03000000.
    .syntax unified
    .arm
    .section .text
    .global _start
_start:
    ldr r0, =0x04000000
    ldr r1, =irq_handler
    ldr r2, =0x03007FFC
    str r1, [r2]
    mov r1, #0x08               @ DISPSTAT: VBlank interrupt
    strh r1, [r0, #4]
    add r2, r0, #0x200
    mov r1, #1                  @ IE: VBlank
    strh r1, [r2]
    ldr r4, =0x03000000
    mov r5, #0
wait:
    swi 0x050000                @ VBlankIntrWait
    add r5, r5, #1
    str r5, [r4]
    b wait

@ Called by the BIOS with r0 = 0x04000000: acknowledge and record what arrived.
irq_handler:
    add r2, r0, #0x200
    ldrh r1, [r2]               @ IE
    ldrh r3, [r2, #2]           @ IF
    and r1, r1, r3
    strh r1, [r2, #2]
    ldr r2, =0x03007FF8
    ldrh r3, [r2]
    orr r3, r3, r1
    strh r3, [r2]
    bx lr
    .pool
