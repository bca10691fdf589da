@ A game's busy frame, built the way commercial games spend theirs:
@ - stereo PCM: FIFO A (left) and FIFO B (right) fed by DMA 1 and DMA 2, one sample each on every
@   overflow of timer 0 (every 512 cycles: 32,768 Hz); timer 1 counts those samples by cascade;
@ - an HBlank interrupt on every line whose handler (ARM, in IWRAM) writes BG0's horizontal scroll;
@ - a Thumb main loop in the cartridge that does a little work, then paces itself by polling timer 2
@   (prescaler 64) and VCOUNT, and re-arms the sound DMA from the start of its buffers at line 160.
@ Each frame it stores the samples played (timer 1) and its own frame count at 0x02000000.
    .syntax unified
    .arm
    .section .text
    .global _start
_start:
    ldr r0, =__data_load         @ the handler runs from IWRAM
    ldr r1, =__data_start
    ldr r2, =__data_end
1:  cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo 1b
    ldr r0, =0x04000000
    ldr r1, =hblank_handler
    ldr r2, =0x03007FFC
    str r1, [r2]
    @ Picture: mode 0 with BG0, tiles at 0x06000000, map at 0x06008000 (screen block 16).
    ldr r1, =0x1000              @ BG0CNT: screen block 16
    strh r1, [r0, #8]
    ldr r1, =0x0100              @ DISPCNT: mode 0, BG0
    strh r1, [r0]
    ldr r2, =0x06000000          @ 8 tiles of stripes, then a map that cycles through them
    ldr r3, =0x11111111
    mov r4, #64
2:  str r3, [r2], #4
    add r3, r3, #0x01000000
    subs r4, r4, #1
    bne 2b
    ldr r2, =0x06008000
    mov r3, #0
3:  and r4, r3, #7
    strh r4, [r2], #2
    add r3, r3, #1
    cmp r3, #1024
    bne 3b
    ldr r2, =0x05000000          @ 16 colours of palette 0
    ldr r3, =0x7FFF0421
    mov r4, #8
4:  str r3, [r2], #4
    sub r3, r3, #0x00210000
    subs r4, r4, #1
    bne 4b
    @ Sound: FIFO A left, FIFO B right, both at 100% on timer 0, reset.
    mov r1, #0x80
    strh r1, [r0, #0x84]         @ SOUNDCNT_X: on
    ldr r1, =0x9A0E
    strh r1, [r0, #0x82]         @ SOUNDCNT_H
    bl arm_sound_dma
    add r2, r0, #0x100
    ldr r1, =0xFE00              @ timer 0: 512 cycles to each overflow
    strh r1, [r2]
    mov r1, #0x80
    strh r1, [r2, #2]
    mov r1, #0x84                @ timer 1 counts timer 0's overflows
    strh r1, [r2, #6]
    mov r1, #0x81                @ timer 2 runs free at prescaler 64
    strh r1, [r2, #10]
    mov r1, #0x10                @ DISPSTAT: HBlank interrupt
    strh r1, [r0, #4]
    add r2, r0, #0x200
    mov r1, #2                   @ IE: HBlank
    strh r1, [r2]
    mov r1, #1
    strh r1, [r2, #8]            @ IME
    ldr r1, =main_loop + 1
    bx r1

@ Sets DMA 1 and 2 to feed the FIFOs from the start of the sample buffers. r0 = 0x04000000.
arm_sound_dma:
    mov r1, #0
    strh r1, [r0, #0xC6]         @ both channels off first: the enable edge latches the addresses
    strh r1, [r0, #0xD2]
    ldr r1, =samples_left
    str r1, [r0, #0xBC]
    add r1, r0, #0xA0
    str r1, [r0, #0xC0]
    ldr r1, =samples_right
    str r1, [r0, #0xC8]
    add r1, r0, #0xA4
    str r1, [r0, #0xCC]
    ldr r1, =0xB640              @ enable, FIFO timing, 32-bit, repeat, fixed destination
    strh r1, [r0, #0xC6]
    strh r1, [r0, #0xD2]
    bx lr
    .pool

    .thumb
    .thumb_func
main_loop:
    ldr r7, =0x04000000
    movs r6, #0                  @ frames
frame:
    @ The game's work: a short mixing loop.
    movs r0, #200
1:  adds r1, r1, r0
    eors r2, r1
    lsrs r3, r2, #3
    adds r1, r1, r3
    subs r0, r0, #1
    bne 1b
    @ Pacing: 1000 ticks of timer 2 (64,000 cycles) from now.
    ldr r4, =0x108
    adds r4, r4, r7
    ldrh r5, [r4]
2:  ldrh r0, [r4]
    subs r0, r0, r5
    lsls r0, r0, #16
    lsrs r0, r0, #16
    ldr r1, =1000
    cmp r0, r1
    blo 2b
    @ Then the start of vertical blank, by VCOUNT.
3:  ldrh r0, [r7, #6]
    cmp r0, #160
    bne 3b
    ldr r0, =arm_sound_dma_from_thumb
    bl call_r0
    adds r6, r6, #1
    ldr r0, =0x02000000
    ldr r2, =0x04000104
    ldrh r1, [r2]                @ timer 1: samples played
    str r1, [r0]
    str r6, [r0, #4]
    @ Wait for line 160 to end before the next frame's work.
4:  ldrh r0, [r7, #6]
    cmp r0, #160
    beq 4b
    b frame
call_r0:
    bx r0
    .pool

    .arm
arm_sound_dma_from_thumb:
    push {r0, r1, lr}
    mov r0, #0x04000000
    bl arm_sound_dma
    pop {r0, r1, lr}
    bx lr
    .pool

@ One frame of 8-bit PCM for each side (549 samples, rounded up to whole words): a rising and a
@ falling saw.
    .align 2
samples_left:
    .set v, 0
    .rept 552
    .byte v & 0xFF
    .set v, v + 3
    .endr
samples_right:
    .set v, 0
    .rept 552
    .byte (0 - v) & 0xFF
    .set v, v + 5
    .endr

@ The HBlank handler, called by the BIOS with r0 = 0x04000000: acknowledges the interrupt and
@ scrolls BG0 by the line number, so the picture waves.
    .section .iwram, "ax"
    .arm
hblank_handler:
    ldrh r1, [r0, #6]            @ VCOUNT
    add r1, r1, r1, lsr #2
    strh r1, [r0, #0x10]         @ BG0HOFS
    add r2, r0, #0x200
    mov r1, #2
    strh r1, [r2, #2]            @ IF: HBlank done
    bx lr
