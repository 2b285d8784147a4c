/* IsServedPath: whether a path has the served form, on one of the given
 * drives, and ends in a kept name (see redirector/nameindex.h for the
 * form, the drives, the index and why).
 * Resident; called from redirector/request.S (calll/retl) on the private
 * stack, DS = ES = SS, DF clear.
 *
 * In:  FS:SI the path; EDX the drives, bit 0 A: (ServedDrives for an
 *      open, the install drive for the copy guard).
 * Out: CF set when the path is served, else clear. Every register, all 32
 *      bits, as it came (PUSHAL, POPAL), and FS. CapturedName holds the
 *      last part, upper-cased, when the path had the served directory on
 *      one of the drives.
 *
 * The caller's bytes are read with 16-bit offsets, so that they wrap inside
 * its segment as its own addressing would, and no further than the path's
 * 0 byte.
 */
#include "redirector/nameindex.h"

        .code16
        .section .res.text, "ax"
        .globl  IsServedPath
IsServedPath:
        pushal
        lodsb   %fs:(%si), %al          /* the drive letter */
        andb    $0xDF, %al
        subb    $'A', %al
        cmpb    $DRIVE_LETTERS, %al
        jae     Miss
        movzbl  %al, %eax
        btl     %eax, %edx              /* one of the drives? */
        jnc     Miss

        /* ":\MISSION\" at string speed; a byte that differs may still be
         * '/' for the form's '\', or one of its letters in the other case:
         * the compare then goes on in the form's copy in that case. */
        movw    $ServedForm, %di
        movw    $SERVED_FORM_LENGTH, %cx
Form:   repe cmpsb %es:(%di), %fs:(%si)
        je      Name
        movb    %fs:-1(%si), %al        /* the path's byte */
        movb    -1(%di), %ah            /* the form's: a letter, ':' or '\' */
        cmpb    $'\\', %ah
        jne     1f
        cmpb    $'/', %al
        jne     Miss
        jcxz    Name
        jmp     Form
1:      xorb    %ah, %al                /* the other case differs by 20h */
        cmpb    $0x20, %al
        jne     Miss
        cmpb    $':', %ah               /* which ':' has not */
        je      Miss
        addw    $SERVED_FORM_LENGTH, %di        /* the other copy, */
        cmpw    $ServedForm + 2 * SERVED_FORM_LENGTH, %di
        jbe     2f
        subw    $2 * SERVED_FORM_LENGTH, %di    /* the first if at the second */
2:      jcxz    Name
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
        movw    %cx, %bx                /* its group, by (length - 1) / 4: */
        decw    %bx
        andw    $0x0C, %bx
        shlw    $1, %bx                 /* BX 8 x the group */
        movw    $CapturedName, %di
        xorl    %eax, %eax
        movl    %eax, (%di)
        movl    %eax, 4(%di)
        movl    %eax, 8(%di)
        rep movsb %fs:(%si), %es:(%di)
        movzbw  KeptGroups+KG_DWORDS(%bx), %cx

        /* Upper-cased in place and hashed, a dword at a time. Of each
         * dword's bytes, those from 61h to 7Ah: their low 7 bits plus 1Fh
         * reach 80h, plus 05h do not, and their own bit 7 is clear; each
         * loses 20h. The hash is NameHash's (redirector/nameindex.h): the
         * product's high half brings the top byte down to the low bits. */
        movw    $CapturedName, %di
        xorl    %ebp, %ebp              /* the hash */
Fold:   movl    (%di), %eax
        movl    %eax, %edx
        andl    $0x7F7F7F7F, %edx
        leal    0x05050505(%edx), %esi
        addl    $0x1F1F1F1F, %edx
        orl     %eax, %esi
        notl    %esi
        andl    %esi, %edx
        andl    $0x80808080, %edx       /* 80h in each lower-case byte */
        shrl    $2, %edx
        subl    %edx, %eax
        stosl
        addl    %ebp, %eax              /* h + d */
        mull    KeptGroups+KG_SEED(%bx) /* times S: EDX the high half */
        leal    (%eax,%edx), %ebp       /* the halves added */
        loop    Fold

        movb    KeptGroups+KG_SHIFT(%bx), %cl
        shrl    %cl, %ebp               /* the bucket */
        movw    KeptGroups+KG_BUCKETS(%bx), %si
        addw    %bp, %si
        addw    %bp, %si
        lodsw
        movw    (%si), %dx              /* its names: from AX up to DX */
        movzbl  KeptGroups+KG_DWORDS(%bx), %ebx
        leal    (,%ebx,4), %ebp         /* the width */

Cand:   cmpw    %dx, %ax
        jae     Miss
        movw    %ax, %si
        movw    $CapturedName, %di
        movw    %bx, %cx
        repe cmpsl
        je      Hit
        addw    %bp, %ax
        jmp     Cand

Hit:    popal
        stc
        retl
Miss:   popal
        clc
        retl
