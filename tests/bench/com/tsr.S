/* A minimal resident program for client runs: hooks INT 21h with a handler
 * that counts and jumps on to the previous handler, then keeps 20h
 * paragraphs. */
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        mov     $0x3521, %ax
        int     $0x21
        mov     %bx, old21
        mov     %es, old21+2
        mov     $0x2521, %ax
        mov     $hook21, %dx
        int     $0x21
        mov     $0x20, %dx
        mov     $0x3100, %ax
        int     $0x21

        .globl hook21
hook21:
        incw    %cs:hits
        ljmp    *%cs:old21

        .section .bss
        .globl old21, hits
old21:  .long   0
hits:   .word   0
