@ A stand-in for a BIOS dump: vectors, a start-up that leaves a mark in EWRAM and enters the
@ cartridge, an SWI handler that answers 0xB1050000 plus the call number in r0, and the usual
@ interrupt dispatcher through 0x03FFFFFC.
    .syntax unified
    .arm
    .section .text
    .global _start
_start:
    b reset
    b .
    b swi_handler
    b .
    b .
    b .
    b irq_handler
reset:
    ldr sp, =0x03007FE0
    msr cpsr_c, #0xD2
    ldr sp, =0x03007FA0
    msr cpsr_c, #0x1F
    ldr sp, =0x03007F00
    ldr r0, =0x0203FFF0
    ldr r1, =0xB105B007
    str r1, [r0]
    mov lr, #0x08000000
    bx lr
swi_handler:
    push {r2}
    @ The number is the byte at lr - 2 in both states: an ARM comment field's bits 16-23, a Thumb
    @ SWI's low byte.
    ldrb r2, [lr, #-2]
    ldr r0, =0xB1050000
    orr r0, r0, r2
    pop {r2}
    movs pc, lr
irq_handler:
    push {r0-r3, r12, lr}
    mov r0, #0x04000000
    add lr, pc, #0
    ldr pc, [r0, #-4]
    pop {r0-r3, r12, lr}
    subs pc, lr, #4
    .pool
