/* HOOKER's resident INT 21h handler: a bare far jump to the handler that
   was in place before, patched in by hooker.cpp. */
    .code16
    .text
    .globl hook21, old21
hook21:
    .byte   0xea            /* jmp far ptr */
old21:
    .word   0, 0            /* offset, segment */
