/* Bench self-test program. Hooks INT 21h with a handler that chains to the
 * previous one by PUSHF + far call, so requests reach DOS through the IVT
 * walk; drives the speaker and the PIT; waits for the BIOS tick; exits 2Ah.
 * The test reads the variables at the end through the map file. */
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        mov     $0x3521, %ax
        int     $0x21
        .globl after35
after35:
        mov     %bx, old21
        mov     %es, old21+2
        mov     $0x2521, %ax
        mov     $hook21, %dx
        int     $0x21

        mov     $0x30, %ah
        int     $0x21
        .globl after30
after30:
        mov     %ax, version

        mov     $0x40, %ah
        mov     $1, %bx
        mov     $(msg_end - msg), %cx
        mov     $msg, %dx
        int     $0x21

        /* Speaker: channel 2 divisor 1193 (1 kHz), on, then off. */
        mov     $0xB6, %al
        out     %al, $0x43
        mov     $0xA9, %al
        out     %al, $0x42
        mov     $0x04, %al
        out     %al, $0x42
        in      $0x61, %al
        or      $3, %al
        out     %al, $0x61
        and     $0xFC, %al
        out     %al, $0x61

        /* Channel 0: latch and read twice, 50 loop rounds apart. */
        call    readpit
        mov     %ax, pit1
        mov     $50, %cx
1:      loop    1b
        call    readpit
        mov     %ax, pit2

        /* Wait for the BIOS tick to move, at most 0FFFFh rounds. */
        push    %ds
        mov     $0x40, %ax
        mov     %ax, %ds
        mov     0x6C, %bx
        mov     $0xFFFF, %cx
2:      cmp     0x6C, %bx
        jne     3f
        loop    2b
3:      pop     %ds
        mov     %cx, tickwait

        mov     $0x4C2A, %ax
        int     $0x21

readpit:
        xor     %al, %al
        out     %al, $0x43
        in      $0x40, %al
        mov     %al, %ah
        in      $0x40, %al
        xchg    %al, %ah
        ret

hook21:
        sti
        incw    %cs:hits
        pushf
        lcall   *%cs:old21
        .globl hook_ret
hook_ret:
        lret    $2

        .section .rodata
msg:    .ascii  "bench self-test\r\n"
msg_end:

        .section .bss
        .globl old21, hits, version, pit1, pit2, tickwait
old21:  .long   0
hits:   .word   0
version: .word  0
pit1:   .word   0
pit2:   .word   0
tickwait: .word 0
