@ Instruction sequences whose cycle counts the tests check (Parts 3.1, 3.2): the same ARM sequence in
@ ROM and in IWRAM, and a Thumb sequence in ROM. Each sequence lies between two markers (ARM
@ mov r12, r12 / Thumb mov r12, r12), which the test uses to find it.
    .include "test.inc"
    .text
    .arm
    .global main
main:
    ldr r3, =0x03004000             @ IWRAM data
    ldr r4, =0x02001000             @ EWRAM data
    bl seq_arm_rom
    ldr r0, =seq_arm_iwram
    mov lr, pc
    bx r0
    adr r0, seq_thumb_rom + 1
    mov lr, pc
    bx r0
done:
    b done

seq_arm_rom:
    mov r12, r12
    mov r0, #1
    add r1, r0, r0, lsl r0          @ register-specified shift: +1
    ldr r2, [r3]                    @ IWRAM load: +1 access, +1 internal
    str r2, [r4]                    @ EWRAM word store: N + S
    b 1f                            @ branch: N + S of the target
1:  mov r12, r12
    bx lr
    .ltorg

    .thumb
    .align 2
seq_thumb_rom:
    mov r12, r12
    movs r0, #1
    ldr r1, [r3]
    str r1, [r4]
    ldr r2, lit                     @ ROM word load: N + S
    b 1f                            @ Thumb branch: N of the target
1:  mov r12, r12
    bx lr
    .align 2
lit:
    .word 0x12345678

    .section .iwram, "ax"
    .arm
seq_arm_iwram:
    mov r12, r12
    mov r0, #1
    add r1, r0, r0, lsl r0
    ldr r2, [r3]
    str r2, [r4]
    b 1f
1:  mov r12, r12
    bx lr
