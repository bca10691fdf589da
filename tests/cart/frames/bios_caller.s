@ Calls SWI 6 from ARM state and SWI 0x2A from Thumb state, storing r0 after each at 0x03000000 and
@ 0x03000004. With the built-in BIOS SWI 6 divides 100 by 7; with the test BIOS image both calls
@ answer 0xB1050000 plus their number.
    .syntax unified
    .arm
    .section .text
    .global _start
_start:
    ldr r4, =0x03000000
    mov r0, #100
    mov r1, #7
    swi 0x060000
    str r0, [r4]
    adr r0, thumb_part + 1
    bx r0
    .thumb
thumb_part:
    movs r0, #0
    swi 0x2A
    str r0, [r4, #4]
done:
    b done
    .align 2
    .pool
