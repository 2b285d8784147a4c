/* The name index's hot loop: prefix hashes of the captured path, and the
 * windows of one filtered group (see redirector/nameindex.h for the why).
 * Resident, called from compiled code (regparm(3), calll/retl), on the
 * private stack; DS = ES = SS, DF clear. EBX, ESI, EDI and EBP come back
 * whole; EAX, ECX and EDX are the caller's to lose.
 */
#include "redirector/nameindex.h"

        .code16
        .section .res.text, "ax"

/* PrefixHashes: q[length] = 0, and for each path byte, last hash first,
 * h = (h + byte) x WINDOW_BASE.
 * In:  EAX path, DX length, ECX q.
 * Uses: EAX, ECX, EDX; ESI and EDI saved.
 */
        .globl  PrefixHashes
PrefixHashes:
        pushl   %esi
        pushl   %edi
        movl    %eax, %esi
        movl    %ecx, %edi
        movzwl  %dx, %ecx
        xorl    %eax, %eax
        xorl    %edx, %edx
        movl    %edx, (%edi,%ecx,4)
        jecxz   2f
1:      lodsb                           /* EAX: the byte, upper bits clear */
        addl    %eax, %edx
        imull   $WINDOW_BASE, %edx, %edx
        movl    %edx, -4(%edi,%ecx,4)
        loop    1b
2:      popl    %edi
        popl    %esi
        retl

/* WindowScan: whether a name of the group occurs in the path.
 * In:  EAX group (NameGroup), EDX q (prefix hashes, last first),
 *      CX path length (>= the group's length), [ESP+4] path.
 * Out: AL 1 on a hit, else 0.
 *
 * With W windows, EBX runs from -W up to -1; window t = EBX + W starts at
 * path byte length - L - t (the path's end first), and its hash is
 * q[t] - q[t+L] x Power, with EDI at q[W] and EBP at q[W+L].
 *
 * Stack during the scan:  ESP -> +0 Power, +4 group, +8 EDI, +12 ESI,
 *                                +16 EBX, +20 EBP, +24 return, +28 path
 */
        .globl  WindowScan
WindowScan:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %eax
        pushl   NG_POWER(%eax)
        movzbl  NG_LENGTH(%eax), %ebx
        movzwl  %cx, %ecx
        subl    %ebx, %ecx
        incl    %ecx                    /* W */
        leal    (%edx,%ecx,4), %edi
        leal    (%edi,%ebx,4), %ebp
        movl    %ecx, %ebx
        negl    %ebx
        movzwl  NG_FILTER(%eax), %esi
        movb    NG_FILTER_SHIFT(%eax), %cl

1:      movl    (%ebp,%ebx,4), %eax
        imull   (%esp), %eax
        movl    (%edi,%ebx,4), %edx
        subl    %eax, %edx              /* the window's hash */
        shrl    %cl, %edx
        btl     %edx, (%esi)
        jc      3f
2:      incl    %ebx
        jnz     1b
        xorl    %eax, %eax

9:      popl    %edx                    /* Power */
        popl    %edx                    /* group */
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        /* The first bit is set: the second, then the bucket's names. The
         * scan's registers are kept by PUSHAL; the frame above lies 32
         * bytes further up. */
3:      pushal
        movl    (%ebp,%ebx,4), %eax
        imull   32(%esp), %eax
        movl    (%edi,%ebx,4), %edx
        subl    %eax, %edx
        imull   $FILTER_MIX, %edx, %eax
        shrl    %cl, %eax
        btl     %eax, (%esi)
        jnc     5f
        movl    36(%esp), %eax          /* group */
        movb    NG_BUCKET_SHIFT(%eax), %cl
        shrl    %cl, %edx               /* bucket */
        movzwl  NG_BUCKETS(%eax), %esi
        movzwl  (%esi,%edx,2), %ebp     /* its first name */
        movzwl  2(%esi,%edx,2), %edx    /* past its last */
        movzbl  NG_LENGTH(%eax), %eax
        notl    %ebx                    /* length - L - t */
        addl    60(%esp), %ebx          /* the window */
4:      cmpl    %edx, %ebp
        jae     5f
        movl    %ebx, %esi
        movl    %ebp, %edi
        movl    %eax, %ecx
        addr32 repe cmpsb
        je      6f
        addl    %eax, %ebp
        jmp     4b
5:      popal
        jmp     2b
6:      popal
        movb    $1, %al
        jmp     9b
