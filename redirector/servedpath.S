/* IsServedPath: whether the open's path has the served form and ends in a
 * kept name (see redirector/nameindex.h for the form, the index and why).
 * Resident; called from compiled code (regparm(3), calll/retl) on the
 * private stack, DS = ES = SS, DF clear.
 *
 * In:  AX the path's offset in PeekSegment.
 * Out: AL 1 when the path is served, else 0. Every other register, all 32
 *      bits, as it came (PUSHAL, POPAL); FS is PeekSegment (the gate saves
 *      the caller's). CapturedName holds the last part when the path had
 *      the served directory.
 *
 * The caller's bytes are read with 16-bit offsets, so that they wrap inside
 * its segment as its own addressing would, and no further than the path's
 * 0 byte.
 *
 * While the bucket's names are compared, the stack holds the bucket's
 * start (top) and end, for a second look after upper-casing.
 */
#include "redirector/nameindex.h"

        .code16
        .section .res.text, "ax"
        .globl  IsServedPath
IsServedPath:
        pushal
        movw    %ax, %si
        movw    PeekSegment, %fs
        lodsb   %fs:(%si), %al          /* the drive letter */
        andb    $0xDF, %al
        subb    $'A', %al
        cmpb    $26, %al
        jae     Miss

        /* ":\MISSION\" at string speed; a byte that differs may still be
         * a lower-case letter of the form's, or '/' for its '\'. */
        movw    $ServedForm, %di
        movw    $SERVED_FORM_LENGTH, %cx
Form:   repe cmpsb %es:(%di), %fs:(%si)
        je      Name
        movb    %fs:-1(%si), %al        /* the path's byte */
        movb    -1(%di), %ah            /* the form's: a letter, ':' or '\' */
        cmpb    $'\\', %ah
        jne     1f
        cmpb    $'/', %al
        jmp     2f
1:      andb    $0xDF, %al              /* never equal to ':' */
        cmpb    %ah, %al
2:      jne     Miss
        jcxz    Name
        jmp     Form

        /* The last part: 1 to 12 bytes up to the 0 byte, copied into
         * CapturedName, zero-padded. */
Name:   movw    %si, %di
        movw    %fs, %dx
        movw    %dx, %es
        movw    $LONGEST_SERVED_NAME + 1, %cx
        xorb    %al, %al
        repne scasb
        pushw   %ds
        popw    %es
        jne     Miss                    /* no 0 byte within 13 */
        subw    $LONGEST_SERVED_NAME, %cx
        negw    %cx                     /* its length */
        jz      Miss
        movw    $CapturedName, %di
        xorl    %eax, %eax
        movl    %eax, (%di)
        movl    %eax, 4(%di)
        movl    %eax, 8(%di)
        rep movsb %fs:(%si), %es:(%di)

        /* Its group, by (length - 1) / 4, times KG_SIZE. */
        movw    %di, %bx
        subw    $CapturedName+1, %bx
        andw    $0x0C, %bx
        shlw    $1, %bx
        movl    CapturedName, %eax
        andl    $CASE_MASK, %eax
        imull   KeptGroups+KG_SEED(%bx), %eax
        movl    CapturedName+4, %edx
        andl    $CASE_MASK, %edx
        addl    %edx, %eax
        imull   KeptGroups+KG_SEED(%bx), %eax
        movl    CapturedName+8, %edx
        andl    $CASE_MASK, %edx
        addl    %edx, %eax
        imull   KeptGroups+KG_SEED(%bx), %eax
        movb    KeptGroups+KG_SHIFT(%bx), %cl
        shrl    %cl, %eax               /* the bucket */
        movw    KeptGroups+KG_BUCKETS(%bx), %si
        addw    %ax, %si
        addw    %ax, %si
        lodsw
        movw    (%si), %dx              /* its names: from AX up to DX */
        movw    %bx, %bp
        shrw    $1, %bp
        addw    $4, %bp                 /* the width */
        shrw    $3, %bx
        incw    %bx                     /* in dwords; BH 0: not upper-cased */
        pushw   %dx
        pushw   %ax

Cand:   cmpw    %dx, %ax
        jae     Unmatched
        movw    %ax, %si
        movw    $CapturedName, %di
        movzbw  %bl, %cx
        repe cmpsl
        je      Hit
        addw    %bp, %ax
        jmp     Cand

        /* No name of the bucket: if the part holds lower-case letters,
         * upper-case it and compare once more (BH 1). Per dword, the bytes
         * from 61h to 7Ah: their low 7 bits plus 1Fh reach 80h, plus 05h
         * do not, and their own bit 7 is clear; each loses 20h. */
Unmatched:
        testb   %bh, %bh
        jnz     Drop
        movl    $0x7F7F7F7F, %esi
        movw    $CapturedName, %di
3:      movl    (%di), %eax
        movl    %eax, %ecx
        orl     %esi, %ecx
        notl    %ecx                    /* 80h where bit 7 is clear */
        andl    %esi, %eax
        leal    0x05050505(%eax), %edx
        addl    $0x1F1F1F1F, %eax
        notl    %edx
        andl    %edx, %eax
        andl    %ecx, %eax              /* 80h in each lower-case byte */
        jz      4f
        movb    $1, %bh
        shrl    $2, %eax
        subl    %eax, (%di)
4:      addw    $4, %di
        cmpw    $CapturedName+LONGEST_SERVED_NAME, %di
        jb      3b
        testb   %bh, %bh
        jz      Drop
        popw    %ax
        popw    %dx
        pushw   %dx
        pushw   %ax
        jmp     Cand

Hit:    popl    %eax                    /* the bucket's two words */
        popal
        movb    $1, %al
        retl
Drop:   popl    %eax
Miss:   popal
        movb    $0, %al
        retl
