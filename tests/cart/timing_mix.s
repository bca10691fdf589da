@ Everything that ties the CPU to the other units' clocks, in one loop: with two sound channels and
@ a DMA-fed FIFO playing, three timers (one cascaded) and the display raise interrupts; the loop logs
@ the timer counters, VCOUNT and DISPSTAT as it reads them, masks interrupts with MSR and unmasks
@ them again, starts an immediate DMA with its interrupt, calls the BIOS and halts now and then,
@ through HALTCNT and through the BIOS. The handler logs IF with timer 0's counter. Every value
@ logged depends on the exact cycle at which it was read.
    .include "test.inc"
    MAIN_WITH_HANDLER
    mov r8, #0x04000000
    add r7, r8, #0x100          @ timers
    mov r10, #0x02000000        @ loop log, a 4 KiB ring
    ldr r1, =0xFC00             @ timer 0: prescaler 1, overflows every 1024 cycles
    strh r1, [r7]
    mov r1, #0xC0
    strh r1, [r7, #2]
    ldr r1, =0xFFF0             @ timer 1 counts timer 0's overflows, 16 of them
    strh r1, [r7, #4]
    mov r1, #0x84
    strh r1, [r7, #6]
    ldr r1, =0xFFF0             @ timer 2: prescaler 64, 16 ticks
    strh r1, [r7, #8]
    mov r1, #0xC1
    strh r1, [r7, #10]
    mov r1, #0x80               @ sound on: square 1 fading out, noise fading in, both sides
    strh r1, [r8, #0x84]
    ldr r1, =0xFF77
    strh r1, [r8, #0x80]
    ldr r1, =0x0B06             @ FIFO A on both sides, fed on timer 0's overflows
    strh r1, [r8, #0x82]
    DMA1_FEEDS_FIFO_A_FROM_ROM
    ldr r1, =0xF1C0             @ square 1: volume 15, one step down per envelope clock
    strh r1, [r8, #0x62]
    ldr r1, =0x8600
    strh r1, [r8, #0x64]
    ldr r1, =0x0209             @ noise: volume 0, rising
    strh r1, [r8, #0x78]
    ldr r1, =0x8021
    strh r1, [r8, #0x7C]
    ldr r1, =0x6438             @ DISPSTAT: VBlank, HBlank and VCount (line 100) interrupts
    strh r1, [r8, #4]
    add r2, r8, #0x200
    ldr r1, =0x082F             @ IE: VBlank, HBlank, VCount, timers 0 and 2, DMA 3
    strh r1, [r2]
    mov r1, #1
    strh r1, [r2, #8]           @ IME
    mov r9, #0
loop:
    mov r3, #40
1:  add r4, r4, r3
    eor r4, r4, r4, ror #3
    subs r3, r3, #1
    bne 1b
    ldrh r1, [r7]       @ timer 0
    strh r1, [r10], #2
    ldrh r1, [r7, #4]       @ timer 1
    strh r1, [r10], #2
    ldrh r1, [r8, #6]           @ VCOUNT
    strh r1, [r10], #2
    ldrh r1, [r8, #4]           @ DISPSTAT
    strh r1, [r10], #2
    bic r10, r10, #0x1000
    @ masked for a while; an interrupt raised meanwhile enters right after the unmasking MSR
    mrs r1, cpsr
    orr r1, r1, #0x80
    msr cpsr_c, r1
    mov r3, #30
2:  subs r3, r3, #1
    bne 2b
    bic r1, r1, #0x80
    msr cpsr_c, r1
    add r9, r9, #1
    tst r9, #7
    bne 3f
    add r2, r8, #0xD4           @ DMA 3: 64 halfwords from the cartridge, with its interrupt
    ldr r1, =0x08000000
    str r1, [r2]
    ldr r1, =0x02002000
    str r1, [r2, #4]
    ldr r1, =0xC0000040
    str r1, [r2, #8]
    mov r0, r4                  @ BIOS Div
    mov r1, #7
    swi 0x060000
    str r0, [r10], #4
    bic r10, r10, #0x1000
3:  ands r1, r9, #31
    beq 4f
    cmp r1, #16
    bne loop
    swi 0x020000                @ BIOS Halt
    b loop
4:  strb r9, [r8, #0x301]       @ HALTCNT
    b loop

@ Called by the BIOS with r0 = 0x04000000; logs IF and timer 0 into a ring in IWRAM.
handler:
    add r2, r0, #0x200
    ldrh r1, [r2, #2]
    strh r1, [r2, #2]
    add r3, r0, #0x100
    ldrh r3, [r3]
    orr r1, r1, r3, lsl #16
    ldr r2, =0x03001000
    ldr r3, [r2]
    add r3, r3, #4
    bic r3, r3, #0x1000
    str r3, [r2]
    add r2, r2, #4
    str r1, [r2, r3]
    bx lr
    .ltorg
