@ ARM instruction classes and their edge cases. Every result goes to the results area in
@ order; tests/core/arm_test.cpp holds the expected values in the same order.
    .include "test.inc"
    .text
    .arm
    .global main
main:
    ldr r4, =0x02001000             @ scratch memory

@ ---- data processing: arithmetic flags
    mvn r0, #0x80000000             @ 0x7FFFFFFF
    adds r1, r0, #1
    RES r1                          @ 0x80000000
    FLAGS                           @ N V = 0x9
    mov r0, #0
    subs r1, r0, #1
    RES r1                          @ 0xFFFFFFFF
    FLAGS                           @ N (borrow: C clear) = 0x8
    mov r0, #5
    subs r1, r0, #5
    FLAGS                           @ Z C = 0x6
    SETF 2
    mov r0, #1
    adcs r1, r0, #1
    RES r1                          @ 3
    FLAGS                           @ 0
    SETF 0
    mov r0, #5
    sbcs r1, r0, #2
    RES r1                          @ 5 - 2 - 1 = 2
    FLAGS                           @ C = 0x2
    SETF 0
    rscs r1, r0, #10
    RES r1                          @ 10 - 5 - 1 = 4
    FLAGS                           @ C = 0x2
    mov r0, #3
    rsb r1, r0, #10
    RES r1                          @ 7
    cmn r0, #3
    FLAGS                           @ 0
    mvn r0, #0
    cmn r0, #1
    FLAGS                           @ Z C = 0x6
    ldr r0, =0xF0F0F0F0
    bic r1, r0, #0xFF
    RES r1                          @ 0xF0F0F000
    SETF 1
    eors r1, r0, r0
    FLAGS                           @ logical ops keep V: Z V = 0x5

@ ---- shifter carry
    SETF 2
    mov r0, #1
    movs r1, r0, lsl #0
    FLAGS                           @ LSL #0 keeps C: C = 0x2
    ldr r0, =0x80000001
    SETF 0
    movs r1, r0, lsr #32
    RES r1                          @ 0
    FLAGS                           @ Z C = 0x6
    movs r1, r0, asr #32
    RES r1                          @ 0xFFFFFFFF
    FLAGS                           @ N C = 0xA
    SETF 2
    movs r1, r0, rrx
    RES r1                          @ 0xC0000000
    FLAGS                           @ N C = 0xA
    SETF 0
    movs r1, r0, rrx
    RES r1                          @ 0x40000000
    FLAGS                           @ C = 0x2
    mov r2, #0
    SETF 2
    movs r1, r0, lsl r2
    FLAGS                           @ amount 0 keeps C: N C = 0xA
    mov r2, #32
    SETF 0
    movs r1, r0, lsl r2
    RES r1                          @ 0
    FLAGS                           @ carry = bit 0: Z C = 0x6
    mov r2, #33
    SETF 2
    movs r1, r0, lsl r2
    FLAGS                           @ Z = 0x4
    mov r2, #32
    movs r1, r0, lsr r2
    FLAGS                           @ carry = bit 31: Z C = 0x6
    mov r2, #33
    movs r1, r0, lsr r2
    FLAGS                           @ Z = 0x4
    mov r2, #40
    movs r1, r0, asr r2
    RES r1                          @ 0xFFFFFFFF
    FLAGS                           @ N C = 0xA
    mov r2, #32
    SETF 0
    movs r1, r0, ror r2
    RES r1                          @ 0x80000001
    FLAGS                           @ N C = 0xA
    mov r2, #36
    movs r1, r0, ror r2
    RES r1                          @ 0x18000000
    FLAGS                           @ 0
    mov r2, #0x104                  @ only the low byte counts
    movs r1, r0, ror r2
    RES r1                          @ 0x18000000
    SETF 0
    movs r1, #0x80000000
    FLAGS                           @ rotated immediate: N C = 0xA
    SETF 2
    movs r1, #1
    FLAGS                           @ unrotated immediate keeps C: 0x2

@ ---- r15 as an operand
pc1:
    mov r1, pc
    adr r2, pc1
    sub r1, r1, r2
    RES r1                          @ 8
    mov r3, #0
pc2:
    .word 0xE08F1313                @ add r1, pc, r3, lsl r3
    adr r2, pc2
    sub r1, r1, r2
    RES r1                          @ 12 (register-specified shift)
pc3:
    .word 0xE584F000                @ str pc, [r4]
    ldr r1, [r4]
    adr r2, pc3
    sub r1, r1, r2
    RES r1                          @ 12
    add r3, r4, #0x800              @ scratch words no later test reads
pc4:
    stmia r3, {r0, pc}
    ldr r1, [r3, #4]
    adr r2, pc4
    sub r1, r1, r2
    RES r1                          @ 12 (STM of pc)
pc5:
    .word 0xE1C3F0B0                @ strh pc, [r3]
    ldrh r1, [r3]
    adr r2, pc5 + 12
    mov r2, r2, lsl #16
    eor r1, r2, r1, lsl #16         @ the stored halfword against the expected one
    RES r1                          @ 0 (STRH of pc stores +12)
    cmp r0, r0
pc6:
    moveq r1, pc
    adr r2, pc6
    sub r1, r1, r2
    RES r1                          @ 8 (a conditional instruction reading pc)

@ ---- multiplies
    mov r0, #7
    mov r1, #6
    mul r2, r0, r1
    RES r2                          @ 42
    mov r3, #100
    mla r2, r0, r1, r3
    RES r2                          @ 142
    mvn r0, #0
    mov r1, #2
    umull r2, r3, r0, r1
    RES r2                          @ 0xFFFFFFFE
    RES r3                          @ 1
    smull r2, r3, r0, r1
    RES r2                          @ 0xFFFFFFFE
    RES r3                          @ 0xFFFFFFFF
    mov r2, #5
    mov r3, #0
    umlal r2, r3, r0, r1
    RES r2                          @ 3
    RES r3                          @ 2
    mov r2, #2
    mvn r3, #0
    smlal r2, r3, r0, r1
    RES r2                          @ 0
    RES r3                          @ 0xFFFFFFFF
    SETF 3
    mov r0, #0
    muls r2, r0, r1
    FLAGS                           @ Z, C and V kept = 0x7
    SETF 0
    mov r0, #0x10000
    umulls r2, r3, r0, r0
    FLAGS                           @ 2^32: Z looks at all 64 bits = 0
    mvn r0, #0
    smulls r2, r3, r0, r1
    FLAGS                           @ N from bit 63 = 0x8

@ ---- single and halfword transfers
    ldr r0, =0x11223344
    str r0, [r4]
    ldr r1, [r4, #1]
    RES r1                          @ 0x44112233
    ldr r1, [r4, #2]
    RES r1                          @ 0x33441122
    ldrb r1, [r4, #1]
    RES r1                          @ 0x33
    ldrh r1, [r4, #1]
    RES r1                          @ 0x44000033
    ldrh r1, [r4, #2]
    RES r1                          @ 0x1122
    ldr r0, =0x80FF
    strh r0, [r4, #5]               @ stored at the aligned address 4
    ldrsh r1, [r4, #4]
    RES r1                          @ 0xFFFF80FF
    ldrsh r1, [r4, #5]
    RES r1                          @ 0xFFFFFF80 (odd: a signed byte)
    ldrsb r1, [r4, #4]
    RES r1                          @ 0xFFFFFFFF
    mov r5, r4
    ldr r1, [r5, #4]!
    RES r1                          @ 0x80FF
    sub r2, r5, r4
    RES r2                          @ 4
    ldr r1, [r5], #-4
    sub r2, r5, r4
    RES r2                          @ 0
    str r4, [r4, #8]
    mov r5, r4
    .word 0xE5B55008                @ ldr r5, [r5, #8]!
    sub r2, r5, r4
    RES r2                          @ 0: the loaded value beats the write-back
    mov r6, #1
    str r0, [r4, r6, lsl #4]
    ldr r1, [r4, #16]
    RES r1                          @ 0x80FF
    mov r0, #0xAB
    strb r0, [r4, #20]
    ldr r1, [r4, #20]
    RES r1                          @ 0xAB
    mov r5, r4
    mov r6, #8
    ldrh r1, [r5, -r6]!
    sub r2, r4, r5
    RES r2                          @ 8

@ ---- swap
    ldr r0, =0xCAFEBABE
    str r0, [r4, #24]
    ldr r1, =0x12345678
    add r6, r4, #24
    swp r2, r1, [r6]
    RES r2                          @ 0xCAFEBABE
    ldr r2, [r4, #24]
    RES r2                          @ 0x12345678
    add r6, r4, #25
    swp r2, r1, [r6]
    RES r2                          @ 0x78123456 (rotated like LDR)
    swpb r2, r0, [r6]
    RES r2                          @ 0x56
    ldr r2, [r4, #24]
    RES r2                          @ 0x1234BE78

@ ---- block transfers
    add r0, r4, #0x100
    mov r1, #0x55
    stmia r0!, {r0, r1}
    ldr r2, [r4, #0x100]
    sub r2, r2, r4
    RES r2                          @ 0x100: old base (lowest register)
    sub r2, r0, r4
    RES r2                          @ 0x108
    add r1, r4, #0x200
    mov r0, #0x66
    .word 0xE8A10003                @ stmia r1!, {r0, r1}
    ldr r2, [r4, #0x204]
    sub r2, r2, r4
    RES r2                          @ 0x208: new base (not the lowest)
    add r0, r4, #0x300
    mov r1, #0x77
    str r1, [r0]
    mov r1, #0x88
    str r1, [r0, #4]
    .word 0xE8B00003                @ ldmia r0!, {r0, r1}
    RES r0                          @ 0x77: loaded base wins
    add r0, r4, #0x400
    mov r1, #1
    mov r2, #2
    mov r3, #3
    stmdb r0!, {r1-r3}
    sub r5, r0, r4
    RES r5                          @ 0x3F4
    ldmib r0, {r5, r6}
    RES r5                          @ 2
    RES r6                          @ 3
    add r0, r4, #0x400
    ldmda r0, {r5, r6}
    RES r5                          @ 3
    add r0, r4, #0x500
    adr r1, after_empty_ldm
    str r1, [r0]
    .word 0xE8B00000                @ ldmia r0!, {} loads r15 alone
    mov r2, #0xEE
    RES r2
after_empty_ldm:
    sub r2, r0, r4
    RES r2                          @ 0x540
    add r0, r4, #0x600
empty_stm:
    .word 0xE8A00000                @ stmia r0!, {} stores r15 + 4
    ldr r1, [r4, #0x600]
    adr r2, empty_stm
    sub r1, r1, r2
    RES r1                          @ 12
    sub r2, r0, r4
    RES r2                          @ 0x640
    msr cpsr_c, #0xD2               @ IRQ mode
    add r0, r4, #0x700
    stmia r0, {r13}^                @ User bank
    str r13, [r0, #4]
    adr r1, after_ldm_s
    str r1, [r0, #8]
    ldr r1, =0x2000001F             @ SPSR: System mode with C
    msr spsr_fsxc, r1
    add r0, r0, #8
    ldmia r0, {pc}^                 @ restores cpsr from SPSR
    mov r2, #0xEE
    RES r2
after_ldm_s:
    ldr r1, [r4, #0x700]
    RES r1                          @ 0x03007F00: System SP
    ldr r1, [r4, #0x704]
    RES r1                          @ 0x03007FA0: IRQ SP
    mrs r1, cpsr
    RES r1                          @ 0x2000001F

@ ---- PSR transfers and banking
    mov r8, #8
    msr cpsr_c, #0xD1               @ FIQ
    mov r8, #0x81
    msr cpsr_c, #0x1F
    RES r8                          @ 8
    msr cpsr_c, #0xD1
    mov r1, r8
    msr cpsr_c, #0x1F
    RES r1                          @ 0x81
    msr cpsr_c, #0x3F               @ T is never changed by MSR
    mov r1, #0x42
    RES r1                          @ 0x42 (still ARM)
    mrs r1, cpsr
    and r1, r1, #0x3F
    RES r1                          @ 0x1F
    msr cpsr_c, #0xD2
    ldr r1, =0xF000001F
    msr spsr_fsxc, r1
    mrs r2, spsr
    msr cpsr_c, #0x1F
    RES r2                          @ 0xF000001F
    msr cpsr_c, #0xD2
    msr spsr_f, #0x40000000         @ only the flag field changes
    mrs r2, spsr
    msr cpsr_c, #0x1F
    RES r2                          @ 0x4000001F
    msr spsr_fsxc, #0               @ System mode has no SPSR: nothing happens
    mrs r2, spsr
    and r2, r2, #0x1F
    RES r2                          @ 0x1F (reads cpsr)
    msr cpsr_c, #0xD2
    mov r1, #0x1F
    msr spsr_fsxc, r1
    .word 0xE15FF000                @ cmp pc, r0 with Rd = r15: cpsr = SPSR in a mode with one
    mrs r1, cpsr
    and r1, r1, #0x1F
    RES r1                          @ 0x1F

@ ---- conditions
    SETF 0
    mov r1, #0
    .word 0xF3A01001                @ mov r1, #1 with condition 15
    RES r1                          @ 0
    SETF 6                          @ Z C
    mov r1, #0
    addhi r1, r1, #1
    addls r1, r1, #2
    addeq r1, r1, #4
    addge r1, r1, #8
    addlt r1, r1, #16
    addgt r1, r1, #32
    RES r1                          @ 14
    SETF 9                          @ N V
    mov r1, #0
    addge r1, r1, #1
    addmi r1, r1, #2
    addvs r1, r1, #4
    addpl r1, r1, #8
    addcc r1, r1, #16
    RES r1                          @ 23
    SETF 0xC                        @ N and Z together: only MSR sets both
    mov r1, #0
    addeq r1, r1, #1
    addmi r1, r1, #2
    addgt r1, r1, #4
    addle r1, r1, #8
    addne r1, r1, #16
    addpl r1, r1, #32
    RES r1                          @ 11
    FLAGS                           @ N Z = 0xC
    mov r0, #0
    subs r0, r0, #1                 @ N, borrow
    msr cpsr_c, #0x1F               @ the control field alone
    FLAGS                           @ N = 0x8

@ ---- branches, BX, SWI, ignored encodings
    bl sub1
ret1:
    adr r2, ret1
    sub r1, r1, r2
    RES r1                          @ 0: LR = the instruction after BL
    adr r0, thumb_part + 1
    bx r0
    .thumb
    .align 1
thumb_part:
    movs r1, #0x5A
    ldr r0, =arm_back
    bx r0
    .ltorg
    .arm
    .align 2
arm_back:
    RES r1                          @ 0x5A
    mov r1, #1
    .word 0xEE000010                @ coprocessor register transfer: ignored
    .word 0xE6000010                @ undefined single-transfer encoding: ignored
    RES r1                          @ 1
    mov r1, #0x77
    swi #0x2A0000                   @ no BIOS installed: does nothing
    RES r1                          @ 0x77

@ ---- MOVS pc, lr from IRQ mode into Thumb
    msr cpsr_c, #0xD2
    mov r0, #0x3F                   @ System mode, Thumb
    msr spsr_fsxc, r0
    adr lr, thumb_return
    movs pc, lr
    .thumb
    .align 1
thumb_return:
    movs r1, #0x33
    ldr r0, =arm_after
    bx r0
    .ltorg
    .arm
    .align 2
arm_after:
    RES r1                          @ 0x33
    mrs r2, cpsr
    and r2, r2, #0xFF
    RES r2                          @ 0x1F: System, interrupts enabled, ARM

@ ---- User mode: MSR may change only the flags (last, as there is no way back without a BIOS)
    msr cpsr_c, #0x10
    msr cpsr_c, #0x1F
    mrs r1, cpsr
    and r1, r1, #0x1F
    RES r1                          @ 0x10
    ldr r0, =0xF000001F
    msr cpsr_fc, r0
    FLAGS                           @ 0xF
    mrs r1, cpsr
    and r1, r1, #0x1F
    RES r1                          @ 0x10
    mov r0, #0xE0
    RES r0                          @ end marker
done:
    b done

sub1:
    mov r1, lr
    bx lr
    .ltorg
