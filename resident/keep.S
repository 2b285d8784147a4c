/* MoveAndKeep: the installer run's last step.
 *
 * It copies the kept bytes (the name index, built in a block of its own or
 * in the store) to ResidentTexts, over the transient code that called it,
 * gives their block back unless it is the program's own, opens the entry
 * gate, and asks DOS to keep the PSP up to their end. Since the
 * copy overwrites the installer's code, data and stack, this routine lies in
 * the kept extent, at the bottom of the private stack (see zot.ld), and runs
 * on that stack's middle: no request has used the private stack yet, and
 * the captured keep request itself uses only its top.
 *
 * Should DOS refuse to keep the program, nothing of the installer is left to
 * return to: the refusal is handled here. The vector goes back to the
 * previous handler if it is still ours, the gate closes, the signature is
 * made unrecognisable (the memory is about to be freed) and the run ends
 * with exit code 255.
 *
 * In:  AX:DX the bytes, CX where they go, [ESP+4] how many, [ESP+8]
 *      paragraphs to keep (a regparm(3) call from compiled code);
 *      DS = ES = SS.
 * Out: never returns.
 * Calls: INT 21/49, INT 21/31, INT 21/4C.
 */
#include "dos/exitcodes.h"
#include "resident/hookblock.h"

        .code16
        .section .res.final, "ax"
        .globl  MoveAndKeep
MoveAndKeep:
        movzwl  %dx, %esi
        movzwl  %cx, %edi
        movzwl  4(%esp), %ecx
        movw    8(%esp), %bx            /* paragraphs, before the stack goes */
        cli
        movl    $FinalStackTop, %esp
        sti
        cld
        pushw   %ds
        movw    %ax, %ds
        addr32 rep movsb
        popw    %ds
        movw    %ds, %dx
        cmpw    %ax, %dx
        je      1f
        movw    %ax, %es                /* the block goes back */
        movb    $0x49, %ah
        int     $0x21
        pushw   %ds
        popw    %es
1:      movw    $0xFFFF, ResidentMark
        movw    %bx, %dx
        movw    $0x3100, %ax
        int     $0x21

        /* DOS refused. */
        movw    Hook+HB_INTERRUPT_NUMBER, %bx
        shlw    $2, %bx
        xorw    %ax, %ax
        movw    %ax, %es
        movl    %es:(%bx), %eax
        cmpl    Hook+HB_ENTRY_OFFSET, %eax
        jne     1f
        movl    Hook+HB_PREVIOUS_OFFSET, %eax
        movl    %eax, %es:(%bx)         /* both words in one write */
1:      movw    $0, ResidentMark
        notw    Signature
        movw    $0x4C00 + EXIT_KEEP_REFUSED, %ax
        int     $0x21
