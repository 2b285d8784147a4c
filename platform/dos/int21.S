/* ZotInt21, ZotInt2F: one INT 21h (DOS) or INT 2Fh (multiplex) request
 * with the registers of a record, and what came back written into it.
 *
 * Record (Machine::Registers): +0 AX, +2 BX, +4 CX, +6 DX, +8 SI, +10 DI,
 * +12 BP, +14 DS, +16 ES, +18 carry (one byte). DS of the request is the
 * record's; the record itself is reached through SS, which stays ours.
 *
 * In: EAX the record's offset (a regparm call from compiled code).
 * Out: the record; DS = ES = SS; EBX, ESI, EDI, EBP as they were; DF
 * clear, which compiled code assumes and a handler in the chain may have
 * left set.
 * Calls: INT 21h or INT 2Fh. The carry flag says which up to the INT:
 * nothing in between changes it.
 */
        .code16
        .section .text.int21, "ax"
        .globl  ZotInt21, ZotInt2F
ZotInt2F:
        stc
        jmp     Request
ZotInt21:
        clc
Request:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %eax                    /* the record, for the way back */
        movl    %eax, %ebp
        movw    16(%ebp), %es
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        pushw   %ds
        movw    14(%ebp), %ds
        movw    12(%ebp), %bp
        jc      1f
        int     $0x21
        jmp     2f
1:      int     $0x2F
2:      popw    %ds                     /* flags stay DOS's from here on */
        xchgl   %ebp, (%esp)            /* EBP: the record; DOS's BP kept */
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movw    %es, 16(%ebp)
        setc    18(%ebp)
        popl    %eax
        movw    %ax, 12(%ebp)
        pushw   %ds
        popw    %es
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        cld
        retl
