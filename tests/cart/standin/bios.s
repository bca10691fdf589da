@ Thin wrappers around the BIOS calls the cartridge uses (ARM state: the call number sits in bits
@ 16-23 of the SWI comment).
    .text
    .arm
    .align 2

    .global bios_vblank_intr_wait
bios_vblank_intr_wait:
    swi 0x050000
    bx lr

@ s32 bios_div(s32 numerator, s32 denominator, s32 *remainder)
    .global bios_div
bios_div:
    stmfd sp!, {r2, lr}         @ Div changes r0, r1 and r3; keep the remainder's destination
    swi 0x060000
    ldmfd sp!, {r2, lr}
    cmp r2, #0
    strne r1, [r2]
    bx lr

    .global bios_cpu_fast_set
bios_cpu_fast_set:
    swi 0x0C0000
    bx lr

    .global bios_rl_uncomp_vram
bios_rl_uncomp_vram:
    swi 0x150000
    bx lr
