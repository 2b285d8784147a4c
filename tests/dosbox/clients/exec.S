/* dos_exec: runs a program as a child (INT 21h function 4B00h) and comes
   back with every register and the stack as they were; DOS 2 does not
   keep SS:SP across an EXEC, so they are saved through CS.

   In: EAX = offset of the ASCIZ program path, EDX = offset of the EXEC
   parameter block (both in DS = CS). Out: exec_ax = AX from DOS,
   exec_failed = 1 when DOS set the carry. Calls: INT 21/4B00. */
    .code16
    .text
    .globl dos_exec, exec_ax, exec_failed
dos_exec:
    pushal
    pushw   %ds
    pushw   %es
    movw    %ss, %cs:saved_ss
    movl    %esp, %cs:saved_esp
    movw    %dx, %bx                /* ES:BX -> parameter block */
    movw    %ax, %dx                /* DS:DX -> path */
    pushw   %ds
    popw    %es
    movw    $0x4b00, %ax
    int     $0x21
    cli                             /* flags kept: only IF changes */
    movw    %cs:saved_ss, %ss
    movl    %cs:saved_esp, %esp
    sti
    movw    %ax, %cs:exec_ax
    setc    %cs:exec_failed
    popw    %es
    popw    %ds
    popal
    retl

    .data
saved_ss:    .word 0
saved_esp:   .long 0
exec_ax:     .word 0
exec_failed: .byte 0
