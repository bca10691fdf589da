@ Interrupt entry from Thumb and return through the built-in BIOS stub (Parts 3.2, 3.7). The test
@ raises IF bit 0 while the Thumb loop runs; the handler records the interrupted cpsr in r6, sets r7
@ and acknowledges; the stub's SUBS pc, lr, #4 resumes the loop, which then ends.
    .include "test.inc"
    MAIN_WITH_HANDLER
    ldr r2, =0x04000200
    mov r1, #1
    strh r1, [r2]                   @ IE = VBlank
    strh r1, [r2, #8]               @ IME = 1
    mov r5, #0
    mov r7, #0
    adr r0, tloop + 1
    bx r0

    .thumb
    .align 1
tloop:
    adds r5, #1
    cmp r7, #0
    beq tloop
    movs r0, #0xE0
done:
    b done

    .arm
    .align 2
handler:
    mrs r6, spsr
    mov r7, #1
    ldr r0, =0x04000202
    mov r1, #1
    strh r1, [r0]                   @ acknowledge
    bx lr
    .ltorg
