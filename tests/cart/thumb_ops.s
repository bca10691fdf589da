@ Thumb formats and their edge cases. Results go to the results area through the ARM
@ helpers t_res (stores r0) and t_flags (stores NZCV as 8/4/2/1); tests/core/thumb_test.cpp holds the
@ expected values in the same order.
    .include "test.inc"
    .text
    .arm
    .global main
main:
    adr r0, tmain + 1
    bx r0

@ Thumb-callable helpers: BL and BX leave the flags alone, so the flags arrive as the test left them.
    .thumb
    .align 2
t_res:
    bx pc
    nop
    .arm
    str r0, [r11], #4
    bx lr

    .thumb
    .align 2
t_flags:
    bx pc
    nop
    .arm
    mrs r10, cpsr
    mov r10, r10, lsr #28
    str r10, [r11], #4
    bx lr

    @ Z C set, N V clear / N set, Z C V clear
    .macro TSETC
    movs r6, #0
    cmp r6, #0
    .endm
    .macro TCLRC
    movs r6, #0
    cmp r6, #1
    .endm

    .thumb
    .align 2
tmain:
    ldr r4, =0x02001000             @ scratch memory

@ ---- shifts by immediate, add/sub, MOV/CMP/ADD/SUB immediate
    TSETC
    movs r0, #5
    lsls r0, r0, #0
    bl t_res                        @ 5
    bl t_flags                      @ LSL #0 keeps C: 0x2
    ldr r1, =0x80000001
    lsrs r0, r1, #32
    bl t_res                        @ 0
    bl t_flags                      @ Z C = 0x6
    asrs r0, r1, #32
    bl t_res                        @ 0xFFFFFFFF
    bl t_flags                      @ N C = 0xA
    ldr r1, =0x7FFFFFFF
    adds r0, r1, #1
    bl t_res                        @ 0x80000000
    bl t_flags                      @ N V = 0x9
    subs r0, r1, r1
    bl t_flags                      @ Z C = 0x6
    movs r2, #2
    subs r0, r2, #3
    bl t_res                        @ 0xFFFFFFFF
    bl t_flags                      @ N = 0x8
    ldr r1, =0xC0000000
    adds r0, r1, r1                 @ N C
    movs r0, #0
    bl t_flags                      @ MOV #0: Z, N cleared, C kept = 0x6
    ldr r1, =0x80000000
    adds r0, r1, r1                 @ Z C V
    movs r0, #1
    bl t_flags                      @ MOV #1: C V kept = 0x3
    movs r1, #5
    cmp r1, #6
    bl t_flags                      @ N = 0x8
    movs r1, #0xFF
    adds r1, #1
    movs r0, r1
    bl t_res                        @ 0x100
    subs r1, #0xFF
    movs r0, r1
    bl t_res                        @ 1
    bl t_flags                      @ C = 0x2

@ ---- ALU operations
    ldr r0, =0xF0F0
    ldr r1, =0xFF00
    ands r0, r1
    bl t_res                        @ 0xF000
    ldr r0, =0xF0F0
    bics r0, r1
    bl t_res                        @ 0x00F0
    mvns r0, r1
    bl t_res                        @ 0xFFFF00FF
    ldr r1, =0x80000000
    adds r2, r1, r1                 @ Z C V
    tst r1, r1
    bl t_flags                      @ TST keeps C V: N C V = 0xB
    TSETC
    movs r2, #0
    ldr r0, =0x80000000
    lsls r0, r2
    bl t_res                        @ 0x80000000
    bl t_flags                      @ shift by 0 keeps C: N C = 0xA
    movs r2, #32
    ldr r0, =0x80000001
    lsrs r0, r2
    bl t_res                        @ 0
    bl t_flags                      @ LSR 32: Z C = 0x6
    movs r2, #33
    movs r0, #1
    lsls r0, r2
    bl t_flags                      @ LSL 33: Z = 0x4
    movs r2, #32
    ldr r0, =0x80000001
    rors r0, r2
    bl t_res                        @ 0x80000001
    bl t_flags                      @ ROR 32: N C = 0xA
    movs r2, #40
    ldr r0, =0x80000000
    asrs r0, r2
    bl t_res                        @ 0xFFFFFFFF
    TSETC
    movs r0, #1
    movs r1, #1
    adcs r0, r1
    bl t_res                        @ 3
    TCLRC
    movs r0, #5
    movs r1, #2
    sbcs r0, r1
    bl t_res                        @ 2
    bl t_flags                      @ C = 0x2
    movs r1, #0
    negs r0, r1
    bl t_res                        @ 0
    bl t_flags                      @ NEG 0: Z C = 0x6
    ldr r1, =0x80000000
    negs r0, r1
    bl t_res                        @ 0x80000000
    bl t_flags                      @ NEG 0x80000000: N V = 0x9
    movs r1, #1
    negs r0, r1
    bl t_flags                      @ NEG 1: N = 0x8
    movs r0, #3
    movs r1, #4
    cmp r0, r1
    bl t_flags                      @ N = 0x8
    ldr r0, =0xFFFFFFFF
    movs r1, #1
    cmn r0, r1
    bl t_flags                      @ Z C = 0x6
    movs r0, #7
    movs r1, #6
    muls r0, r1
    bl t_res                        @ 42
    movs r0, #0x0F
    movs r1, #0xF0
    orrs r0, r1
    eors r0, r1
    bl t_res                        @ 0x0F

@ ---- high registers
    TSETC
    movs r0, #10
    mov r8, r0
    add r8, r0
    mov r0, r8
    bl t_res                        @ 20
    bl t_flags                      @ ADD and MOV set no flags: C = 0x2 (Z from movs cleared)
    movs r0, #21
    cmp r8, r0
    bl t_flags                      @ N = 0x8
    .align 2
pcread:
    mov r0, pc
    ldr r1, =pcread
    subs r0, r0, r1
    bl t_res                        @ 4
    ldr r1, =hi_target
    mov pc, r1
    movs r0, #0xEE
    bl t_res
hi_target:
    movs r0, #0x4D
    bl t_res                        @ 0x4D
    ldr r1, =bx_thumb + 1
    bx r1
    movs r0, #0xEE
    bl t_res
bx_thumb:
    movs r0, #0x4E
    bl t_res                        @ 0x4E: BX with bit 0 set stays in Thumb
    ldr r1, =bx_arm + 2
    bx r1                           @ ARM, target aligned to 4
    .ltorg

    .arm
    .align 2
bx_arm:
    mov r0, #0x4F
    str r0, [r11], #4               @ 0x4F
    adr r1, after_bx_arm + 1
    bx r1
    .thumb
    .align 1
after_bx_arm:

@ ---- loads and stores
    ldr r0, lit_a
    ldr r1, lit_a                   @ the same word from the other halfword alignment
    cmp r0, r1
    bne 1f
    bl t_res                        @ 0xA5A5A5A5
1:
    b over_lit
    .align 2
lit_a:
    .word 0xA5A5A5A5
over_lit:
    ldr r0, =0x11223344
    movs r5, #0
    str r0, [r4, r5]
    movs r5, #1
    ldr r0, [r4, r5]
    bl t_res                        @ 0x44112233
    ldrh r0, [r4, r5]
    bl t_res                        @ 0x44000033
    ldrb r0, [r4, r5]
    bl t_res                        @ 0x33
    ldr r0, =0x80FF
    movs r5, #5
    strh r0, [r4, r5]               @ at the aligned address 4
    ldrsh r0, [r4, r5]
    bl t_res                        @ 0xFFFFFF80: LDSH odd is LDSB
    movs r5, #4
    ldrsh r0, [r4, r5]
    bl t_res                        @ 0xFFFF80FF
    ldrsb r0, [r4, r5]
    bl t_res                        @ 0xFFFFFFFF
    ldr r0, [r4, #4]
    bl t_res                        @ 0x80FF
    movs r0, #0x99
    strb r0, [r4, #9]
    ldr r0, [r4, #8]
    bl t_res                        @ 0x9900
    adds r6, r4, #1
    ldr r0, [r6, #0]
    bl t_res                        @ 0x44112233: word load rotates
    ldrh r0, [r6, #0]
    bl t_res                        @ 0x44000033
    ldrb r0, [r6, #0]
    bl t_res                        @ 0x33
    ldr r0, =0xBEEF
    strh r0, [r4, #12]
    ldrh r0, [r4, #12]
    bl t_res                        @ 0xBEEF
    ldr r0, =0x5EED
    str r0, [sp, #8]
    ldr r1, [sp, #8]
    movs r0, r1
    bl t_res                        @ 0x5EED
    .align 2
pcadd:
    add r0, pc, #8
    ldr r1, =pcadd
    subs r0, r0, r1
    bl t_res                        @ 12
    .align 2
    nop
pcadd2:
    add r0, pc, #0
    ldr r1, =pcadd2
    subs r0, r0, r1
    bl t_res                        @ 2: the PC is word-aligned first
    add r0, sp, #16
    mov r1, sp
    subs r0, r0, r1
    bl t_res                        @ 16
    add sp, #8
    mov r0, sp
    sub sp, #8
    ldr r1, =0x03007F00
    subs r0, r0, r1
    bl t_res                        @ 8

@ ---- PUSH and POP
    movs r1, #0x31
    movs r2, #0x32
    ldr r0, =0x1234
    mov lr, r0
    push {r1, r2, lr}
    mov r0, sp
    bl t_res                        @ 0x03007EF4
    ldr r0, [sp, #8]
    bl t_res                        @ 0x1234 (LR last)
    pop {r3, r5}
    movs r0, r5
    bl t_res                        @ 0x32
    add sp, #4
    ldr r0, =pop_target + 1
    mov lr, r0
    push {lr}
    pop {pc}
    movs r0, #0xEE
    bl t_res
pop_target:
    mov r0, sp
    bl t_res                        @ 0x03007F00

@ ---- STMIA and LDMIA
    ldr r3, =0x02001100
    movs r1, #0x11
    movs r2, #0x22
    stmia r3!, {r1, r2}
    ldr r0, =0x02001100
    subs r0, r3, r0
    bl t_res                        @ 8
    ldr r2, =0x02001200
    movs r1, #5
    .hword 0xC206                   @ stmia r2!, {r1, r2}
    ldr r0, =0x02001204
    ldr r0, [r0]
    bl t_res                        @ 0x02001208: base not lowest stores the final address
    ldr r1, =0x02001300
    .hword 0xC106                   @ stmia r1!, {r1, r2}
    ldr r0, =0x02001300
    ldr r0, [r0]
    bl t_res                        @ 0x02001300: base lowest stores the old base
    ldr r2, =0x02001400
    movs r0, #0x61
    str r0, [r2]
    movs r0, #0x62
    str r0, [r2, #4]
    .hword 0xCA06                   @ ldmia r2!, {r1, r2}
    movs r0, r2
    bl t_res                        @ 0x62: loaded base, no write-back
    ldr r0, =0x02001500
stmia_empty:
    .hword 0xC000                   @ stmia r0!, {}
    ldr r2, =0x02001500
    subs r0, r0, r2
    bl t_res                        @ 0x40
    ldr r0, [r2]
    ldr r1, =stmia_empty
    subs r0, r0, r1
    bl t_res                        @ 6
    ldr r0, =0x02001600
    ldr r1, =ldmia_target
    str r1, [r0]
    .hword 0xC800                   @ ldmia r0!, {}: branches to the loaded word
    movs r0, #0xEE
    bl t_res
ldmia_target:
    ldr r2, =0x02001600
    subs r0, r0, r2
    bl t_res                        @ 0x40

@ ---- branches
    TSETC
    beq 1f
    movs r0, #0xEE
    bl t_res
1:  movs r0, #1
    bl t_res                        @ 1
    TSETC
    bhi 2f
    movs r0, #2
    bl t_res                        @ 2
2:  movs r0, #0
    movs r1, #3
3:  adds r0, #1
    subs r1, #1
    bne 3b
    bl t_res                        @ 3
    bl bl_sub
bl_ret:
    ldr r1, =bl_ret
    subs r0, r0, r1
    bl t_res                        @ 1: LR = next instruction, bit 0 set
bl_prefix:
    .hword 0xF000                   @ BL prefix alone: r14 = r15
    mov r0, lr
    ldr r1, =bl_prefix
    subs r0, r0, r1
    bl t_res                        @ 4
    movs r0, #0x77
    .hword 0xE800                   @ BLX suffix: ignored
    .hword 0xDE00                   @ condition 14: ignored
    .hword 0xB100                   @ unused 1011 pattern: ignored
    svc #0x2A                       @ no BIOS: does nothing
    bl t_res                        @ 0x77
    movs r0, #0xE0
    bl t_res                        @ end marker
done:
    b done

bl_sub:
    mov r0, lr
    bx lr
    .ltorg
