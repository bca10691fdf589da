@ Code that changes while it runs, over and over:
@ (A) Thumb code in IWRAM rewrites the instruction after next in its own straight line (its immediate
@     counts 1, 2, ... 127, 0, 1, ...);
@ (B) ARM code in IWRAM: the caller in ROM adds 3 to its first immediate between calls, and the code
@     itself adds 1 to the immediate of an instruction further down before reaching it;
@ (C) a Thumb routine in EWRAM replaced by DMA 3 before every call, by turns with one returning 1 and
@     one returning 7;
@ (D) a straight line of twelve Thumb additions in IWRAM, one of which the timer 0 interrupt handler
@     (ARM, IWRAM) turns from +1 into +2 and back wherever it interrupts the line.
@ Calls cross between ARM and Thumb state. Each pass makes eight calls of each kind, then stores the
@ passes and sums from 0x02000000: passes, sum D, sum A, sum B, sum C.
    .include "test.inc"
    .equ EWRAM_CODE, 0x02000100

@ Calls the Thumb routine eight times from ARM code, adding what it returns in r0 to `sum`.
.macro CALL_THUMB_EIGHT_TIMES routine, sum
    mov r6, #8
1:  ldr r0, =\routine + 1
    adr lr, 2f
    bx r0
2:  add \sum, \sum, r0
    subs r6, r6, #1
    bne 1b
.endm
    .text
    .arm
    .global main
main:
    ldr r0, =0x03007FFC
    ldr r1, =irq_handler
    str r1, [r0]
    mov r8, #0x04000000
    add r2, r8, #0x100
    ldr r1, =0xF400             @ timer 0 overflows every 3072 cycles
    strh r1, [r2]
    mov r1, #0xC0               @ start, with its interrupt
    strh r1, [r2, #2]
    add r2, r8, #0x200
    mov r1, #8                  @ IE: timer 0
    strh r1, [r2]
    mov r1, #1
    strh r1, [r2, #8]           @ IME
    mov r5, #0                  @ passes
    mov r7, #0                  @ sum D
    mov r9, #0                  @ sum A
    mov r10, #0                 @ sum B
    mov r12, #0                 @ sum C
pass:
    @ (A)
    CALL_THUMB_EIGHT_TIMES thumb_self_patch, r9
    @ (B)
    mov r6, #8
    ldr r4, =arm_patched
3:  adr lr, 4f
    mov pc, r4
4:  add r10, r10, r0
    ldrb r1, [r4]               @ the immediate of the first MOV
    add r1, r1, #3
    strb r1, [r4]
    subs r6, r6, #1
    bne 3b
    @ (C)
    mov r6, #8
5:  add r2, r8, #0xD4           @ DMA 3
    tst r6, #1
    ldreq r0, =version_a
    ldrne r0, =version_b
    str r0, [r2]                @ source
    ldr r1, =EWRAM_CODE
    str r1, [r2, #4]            @ destination
    ldr r1, =0x84000004         @ four words, 32-bit, now
    str r1, [r2, #8]
    ldr r0, =EWRAM_CODE + 1
    adr lr, 6f
    bx r0
6:  add r12, r12, r0
    subs r6, r6, #1
    bne 5b
    @ (D)
    CALL_THUMB_EIGHT_TIMES straight_line, r7
    add r5, r5, #1
    stmia r11, {r5, r7, r9, r10, r12}
    b pass
    .ltorg

    .thumb
    .align 2
version_a:
    movs r0, #1
    bx lr
    nop
    nop
    nop
    nop
    nop
    nop
version_b:
    movs r0, #2
    adds r0, #5
    bx lr
    nop
    nop
    nop
    nop
    nop

    .section .iwram, "ax"
    .thumb
    .align 2
    .thumb_func
thumb_self_patch:
    ldr r1, =thumb_ahead
    ldrh r2, [r1]
    adds r2, #1
    movs r3, #0x80
    bics r2, r3                 @ 127 + 1 becomes 0
    strh r2, [r1]
thumb_ahead:
    movs r0, #0
    bx lr
    .pool

    .thumb_func
straight_line:
    movs r0, #0
    adds r0, #1
    adds r0, #1
    adds r0, #1
    adds r0, #1
    adds r0, #1
    adds r0, #1
line_patched:
    adds r0, #1
    adds r0, #1
    adds r0, #1
    adds r0, #1
    adds r0, #1
    adds r0, #1
    bx lr

    .arm
    .align 2
arm_patched:
    mov r0, #0
    ldr r2, =arm_ahead
    ldr r1, [r2]
    add r1, r1, #1
    bic r1, r1, #0x100          @ 255 + 1 becomes 0
    str r1, [r2]
arm_ahead:
    add r0, r0, #0
    bx lr

irq_handler:
    ldr r0, =line_patched
    ldrh r1, [r0]
    eor r1, r1, #3              @ adds r0, #1 <-> adds r0, #2
    strh r1, [r0]
    ldr r0, =0x04000202
    mov r1, #8
    strh r1, [r0]               @ acknowledge timer 0
    bx lr
    .ltorg
