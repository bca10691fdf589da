@ Short Thumb wait loops of the kinds games spin in, each pass of which the frame loop may skip when
@ it provably repeats: a VCOUNT poll whose body also loads from the cartridge and from IWRAM, a poll
@ of timer 2's top bit (the registers repeat while the counter moves), a wait for a flag that the
@ VBlank interrupt handler sets, a VCOUNT poll running from IWRAM, and a countdown whose registers
@ never repeat. After each wait timer 2's counter is logged from 0x0300000C on, so a wait that ends a
@ cycle early or late shows; frames completed are counted at 0x03000008.
    .include "test.inc"
    MAIN_WITH_HANDLER
    mov r8, #0x04000000
    mov r1, #0x08               @ DISPSTAT: VBlank interrupt
    strh r1, [r8, #4]
    add r2, r8, #0x200
    mov r1, #1                  @ IE: VBlank
    strh r1, [r2]
    strh r1, [r2, #8]           @ IME
    add r2, r8, #0x100
    mov r1, #0                  @ timer 2: prescaler 1, from 0: bit 15 flips every 32,768 cycles
    strh r1, [r2, #8]
    mov r1, #0x80
    strh r1, [r2, #10]
    ldr r0, =frame + 1
    bx r0

    .thumb
    .thumb_func
frame:
    ldr r7, =0x04000000
    ldr r5, =flags
    ldr r4, =0x04000108
    @ VCOUNT reaches 100; the body also loads a literal and a word of IWRAM.
    movs r3, #100
1:  ldrh r0, [r7, #6]
    ldr r1, =0x12345678
    ldr r2, [r5, #4]
    cmp r0, r3
    bne 1b
    ldrh r1, [r4]               @ the cycle it ended at
    str r1, [r5, #12]
    @ Timer 2's bit 15 rises, then falls: the registers are the same on every pass until it does.
2:  ldrh r0, [r4]
    lsrs r0, r0, #15
    cmp r0, #0                  @ the carry of the shift moves with the counter: compare it away
    beq 2b
    ldrh r1, [r4]               @ the cycle it ended at
    str r1, [r5, #16]
3:  ldrh r0, [r4]
    lsrs r0, r0, #15
    cmp r0, #0
    bne 3b
    ldrh r1, [r4]               @ the cycle it ended at
    str r1, [r5, #20]
    @ The VBlank handler sets the flag.
    movs r0, #0
    str r0, [r5]
4:  ldr r0, [r5]
    cmp r0, #0
    beq 4b
    ldrh r1, [r4]               @ the cycle it ended at
    str r1, [r5, #24]
    @ VCOUNT reaches 20, polled from IWRAM.
    ldr r0, =iwram_wait + 1
    bl call_r0
    ldrh r1, [r4]               @ the cycle it ended at
    str r1, [r5, #28]
    @ A countdown: the same code, never the same registers.
    ldr r0, =3000
5:  subs r0, r0, #1
    bne 5b
    ldrh r1, [r4]               @ the cycle it ended at
    str r1, [r5, #32]
    ldr r0, [r5, #8]
    adds r0, r0, #1
    str r0, [r5, #8]
    b frame
call_r0:
    bx r0
    .pool

    .arm
    .align 2
handler:
    ldr r0, =flags
    mov r1, #1
    str r1, [r0]
    ldr r0, =0x04000202
    strh r1, [r0]               @ acknowledge VBlank
    bx lr
    .ltorg

    .section .iwram, "ax"
    .align 2
flags:                          @ 0x03000000
    .word 0                     @ set by the handler
    .word 0x0BADF00D            @ loaded by the first wait
    .word 0                     @ frames completed
    .space 24                   @ timer 2 after each wait
    .thumb
    .thumb_func
iwram_wait:
    movs r3, #20
6:  ldrh r0, [r7, #6]
    cmp r0, r3
    bne 6b
    bx lr
