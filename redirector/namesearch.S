/* HoldsKeptName: whether any kept name occurs in the captured path, by the
 * name index (see redirector/nameindex.h for its layout and the why).
 * Resident; called from compiled code (regparm(3), calll/retl) on the
 * private stack, DS = ES = SS, DF clear.
 *
 * In:  EAX the path (an offset), DX its length (0 to 65).
 * Out: AL 1 when a kept name occurs in it, else 0. Every other register,
 *      all 32 bits, as it came (PUSHAL, POPAL).
 *
 * Frame, BP at the PUSHAL record (EAX's copy at +28 carries the result):
 *
 *      -2 path         -4 length       -6 the next group
 *      -8 groups left  -12 the group's Power   -14 its length (byte)
 *      -13 1 once the prefix hashes are made
 *      QBASE: q[0..65], q[j] the hash of the path's first length - j bytes,
 *      below the stack pointer only once a filtered group needs them
 *
 * Plain groups: each name is looked for with REPNE SCASB for its first byte
 * and REPE CMPSB for the rest. Filtered groups: for each window of the
 * group's length, from the path's end, its hash q[t] - q[t+L] x Power picks
 * a filter bit (10 instructions a window); where it is set, the names of
 * the bit's bucket are compared.
 */
#include "redirector/nameindex.h"

#define CAPTURE_LIMIT 65
#define QBASE (-14 - 4 * (CAPTURE_LIMIT + 1))

        .code16
        .section .res.text, "ax"
        .globl  HoldsKeptName
HoldsKeptName:
        pushal
        movw    %sp, %bp
        pushw   %ax                     /* -2 */
        pushw   %dx                     /* -4 */
        pushw   KeptNames+2             /* -6 */
        pushw   KeptNames               /* -8 */
        pushl   %eax                    /* -12 */
        pushw   $0                      /* -14, -13 */
        movb    $0, 28(%bp)

Group:  decw    -8(%bp)
        js      Done
        movw    -6(%bp), %bx
        addw    $NG_SIZE, -6(%bp)
        movzbw  NG_LENGTH(%bx), %ax
        cmpw    %ax, -4(%bp)
        jb      Done                    /* the groups ascend in length */
        cmpw    $0, NG_FILTER(%bx)
        jne     Filtered

        /* Plain: AX the length, BX from here too. */
        testw   %ax, %ax
        jnz     1f
        cmpw    $0, -4(%bp)             /* the empty name: in any path but "" */
        jne     Hit
        jmp     Group
1:      movw    NG_COUNT(%bx), %dx
        movw    NG_NAMES(%bx), %si
        movw    %ax, %bx
Name:   decw    %dx
        js      Group
        movw    -2(%bp), %di
        movw    -4(%bp), %cx
        subw    %bx, %cx
        incw    %cx                     /* the places where the name fits */
        movb    (%si), %al
2:      repne scasb
        jne     3f
        pushw   %cx
        pushw   %di
        pushw   %si
        leaw    1(%si), %si
        leaw    -1(%bx), %cx
        repe cmpsb                      /* nothing more to compare: ZF from the scan */
        popw    %si
        popw    %di
        popw    %cx
        jne     2b
        jmp     Hit
3:      addw    %bx, %si
        jmp     Name

Hit:    movb    $1, 28(%bp)
Done:   movw    %bp, %sp
        popal
        retl

Filtered:
        movb    %al, -14(%bp)
        cmpb    $0, -13(%bp)
        jne     2f
        incb    -13(%bp)
        subw    $-QBASE - 14, %sp
        movzwl  -4(%bp), %ecx
        movw    -2(%bp), %si
        leaw    QBASE(%bp), %di
        movzwl  %di, %edi
        xorl    %eax, %eax
        xorl    %edx, %edx
        movl    %edx, (%edi,%ecx,4)
        jecxz   2f
1:      lodsb                           /* EAX: the byte, the rest 0 */
        addl    %eax, %edx
        imull   $WINDOW_BASE, %edx, %edx
        movl    %edx, -4(%edi,%ecx,4)
        loop    1b

2:      movl    NG_POWER(%bx), %eax
        movl    %eax, -12(%bp)
        leaw    QBASE(%bp), %si         /* q[t] */
        movzbw  -14(%bp), %ax
        movw    %ax, %di
        shlw    $2, %di
        addw    %si, %di                /* q[t + L] */
        movw    -4(%bp), %cx
        subw    %ax, %cx
        incw    %cx
        movb    %cl, %ch                /* windows left */
        movb    NG_FILTER_SHIFT(%bx), %cl
        movw    NG_FILTER(%bx), %bx

Window: movl    (%di), %edx
        imull   -12(%bp), %edx
        lodsl
        subl    %edx, %eax              /* the window's hash */
        shrl    %cl, %eax
        btl     %eax, (%bx)
        jc      Bucket
Next:   scasl                           /* DI to the next q */
        decb    %ch
        jnz     Window
        jmp     Group

        /* The window's bit is set: the names of its bucket (the bit's
         * number, shifted on) against the window, which starts at
         * path + CH - 1. */
Bucket: pusha
        movw    -6(%bp), %di            /* the group after this one */
        movb    NG_BUCKET_SHIFT - NG_SIZE(%di), %cl
        shrw    %cl, %ax                /* the bucket */
        movw    NG_BUCKETS - NG_SIZE(%di), %si
        addw    %ax, %si
        addw    %ax, %si
        lodsw                           /* its first name */
        movw    (%si), %dx              /* past its last */
        movzbw  %ch, %bx
        addw    -2(%bp), %bx
        decw    %bx
1:      cmpw    %dx, %ax
        jae     2f
        movw    %ax, %di
        movw    %bx, %si
        movzbw  -14(%bp), %cx
        addw    %cx, %ax
        repe cmpsb
        jne     1b
        jmp     Hit
2:      popa
        jmp     Next
