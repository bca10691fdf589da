@ Start-up code shared by the project's test cartridges: copies the IWRAM sections (code and data
@ placed in .iwram or .data) from ROM, points r11 at the results area and enters `main` in ARM state.
@ Cartridges write their results as consecutive words from RESULTS with the macros of test.inc.
    .section .header, "ax"
    .arm
    .global _start
_start:
    ldr r0, =__data_load
    ldr r1, =__data_start
    ldr r2, =__data_end
1:  cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo 1b
    ldr r11, =0x02000000        @ RESULTS
    b main
    .ltorg
