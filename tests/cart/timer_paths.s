@ The timers as a program sees them, in every way the frame loop can count them: tight loops that
@ read all four counters and log them, timer 0 and timer 1 feeding FIFO A and FIFO B by DMA at rates
@ and prescalers that change while they run (by halfword and by byte writes, with and without a
@ restart), timer 2 at prescaler 256 with timer 3 cascaded on it raising an interrupt. Every value
@ logged depends on the exact cycle at which it was read; the log is a 4 KiB ring in EWRAM and the
@ handler counts its calls at 0x03000000.
    .include "test.inc"
    MAIN_WITH_HANDLER
    mov r8, #0x04000000
    add r7, r8, #0x100          @ timers
    mov r10, #0x02000000        @ log ring
    mov r1, #0x80               @ sound on, FIFO A left, FIFO B right, both reset
    strh r1, [r8, #0x84]
    ldr r1, =0xDA0E             @ FIFO A on timer 0, FIFO B on timer 1
    strh r1, [r8, #0x82]
    add r2, r8, #0xBC           @ DMA 1: FIFO A, DMA 2: FIFO B, both from the cartridge
    ldr r1, =0x08000000
    str r1, [r2]
    add r1, r8, #0xA0
    str r1, [r2, #4]
    ldr r1, =0xB640
    strh r1, [r2, #10]
    add r2, r8, #0xC8
    ldr r1, =0x08000400
    str r1, [r2]
    add r1, r8, #0xA4
    str r1, [r2, #4]
    ldr r1, =0xB640
    strh r1, [r2, #10]
    ldr r1, =0xFFC0             @ timer 2: prescaler 256, 64 ticks
    strh r1, [r7, #8]
    mov r1, #0x82
    strh r1, [r7, #10]
    ldr r1, =0xFFFD             @ timer 3 counts timer 2's overflows and interrupts on its own
    strh r1, [r7, #12]
    mov r1, #0xC4
    strh r1, [r7, #14]
    add r2, r8, #0x200
    mov r1, #0x40               @ IE: timer 3
    strh r1, [r2]
    mov r1, #1
    strh r1, [r2, #8]           @ IME
    mov r9, #0                  @ step through the rate table
loop:
    adr r2, rates
    and r3, r9, #7
    add r2, r2, r3, lsl #3
    ldrh r1, [r2]               @ timer 0 reload, then control: written while it runs
    strh r1, [r7]
    ldrh r1, [r2, #2]
    strh r1, [r7, #2]
    ldrh r1, [r2, #4]           @ timer 1 reload
    strh r1, [r7, #4]
    ldrb r1, [r2, #6]           @ timer 1 control by a byte write
    strb r1, [r7, #6]
    tst r9, #3                  @ every fourth round timer 1 restarts from its reload
    moveq r1, #0
    strheq r1, [r7, #6]
    ldrbeq r1, [r2, #6]
    strheq r1, [r7, #6]
    mov r3, #24
1:  ldrh r1, [r7]               @ timer 0
    ldrh r4, [r7, #4]           @ timer 1
    orr r1, r1, r4, lsl #16
    str r1, [r10], #4
    ldrh r1, [r7, #8]           @ timer 2
    ldrh r4, [r7, #12]          @ timer 3
    orr r1, r1, r4, lsl #16
    str r1, [r10], #4
    bic r10, r10, #0x1000
    subs r3, r3, #1
    bne 1b
    mov r3, #0
2:  ldrh r1, [r7, #8]           @ a wait on timer 2 alone, as games pace themselves
    add r3, r3, #1
    tst r1, #0x10
    beq 2b
    str r3, [r10], #4
    bic r10, r10, #0x1000
    add r9, r9, #1
    b loop

@ Timer 0 reload and control, timer 1 reload and control: prescalers 1, 64, 256 and 1024 and rates
@ from 8 cycles a sample upwards.
    .align 3
rates:
    .hword 0xFE00, 0x0080, 0xFF00, 0x0080
    .hword 0xFFF8, 0x0080, 0xFC00, 0x0080
    .hword 0xFFFE, 0x0081, 0xFFF0, 0x0080
    .hword 0xFF80, 0x0080, 0xFFFF, 0x0082
    .hword 0xFFFF, 0x0083, 0xFFE0, 0x0081
    .hword 0xF000, 0x0080, 0xFFFC, 0x0082
    .hword 0xFFF0, 0x0082, 0xFF00, 0x0080
    .hword 0xFFC0, 0x0080, 0xFFFE, 0x0083

@ Called by the BIOS with r0 = 0x04000000: acknowledge, count, and log timer 2 as the handler sees it.
handler:
    add r2, r0, #0x200
    ldrh r1, [r2, #2]
    strh r1, [r2, #2]
    ldr r2, =0x03000000
    ldr r1, [r2]
    add r1, r1, #1
    str r1, [r2]
    add r1, r0, #0x100
    ldrh r1, [r1, #8]
    str r1, [r2, #4]
    bx lr
    .pool
