/* RedirectorEntry: the INT 21h entry gate, the capture onto the private
 * stack, and the hand-over to the previous handler.
 *
 * On arrival (interrupts disabled, every register the caller's):
 *
 *     caller's SS:SP -> +0 IP     \
 *                       +2 CS      > the interrupt frame
 *                       +4 FLAGS  /
 *
 * Pass route (not yet resident, or a captured request already running):
 * the caller's registers are untouched and the flags are put back before
 * the far jump, so the previous handler sees the request exactly as the
 * processor delivered it. It uses 2 bytes of the caller's stack.
 *
 * Capture: the 16-bit registers go to the HookBlock, the caller's SS:ESP is
 * saved, and the work runs on the private stack in the program's segment
 * with DS = ES = SS, ESP's upper half 0, DF clear and interrupts enabled.
 * The upper halves of EAX, ECX, EDX and FS are kept on the private stack;
 * EBX, ESI, EDI and EBP survive the redirection, which keeps them whole.
 * Only the functions WatchedFunctions names go to RedirectOpenRequest;
 * every other one is handed on at once.
 *
 * The hand-over reloads every register from the HookBlock and jumps to the
 * previous handler with the caller's flags, interrupts and trap disabled, and
 * the caller's stack pointer back at the interrupt frame. A request the
 * copy guard refuses is answered here instead, as DOS answers an error:
 * IRET with AX = 5 and the frame's flags with CF set, every other register
 * the caller's.
 *
 * In: nothing. Out: never returns; the previous handler, or the refusal's
 * IRET, returns to the caller.
 * Calls: INT 21/51 (current process; not under DOS 2), RedirectOpenRequest.
 */
#include "redirector/redirect.h"
#include "resident/hookblock.h"

        /* Off the private stack and back on the caller's, SS:SP at the
         * interrupt frame, with every register but AX, DS and the flags
         * the caller's again; interrupts disabled. */
        .macro  Restore
        popw    %fs
        popl    %edx
        popl    %ecx
        popl    %eax
        cli
        movw    Hook+HB_SAVED_SS, %ss
        movl    SavedCallerEsp, %esp    /* SS:SP -> IP, CS, FLAGS */
        movw    $0, StackOwner
        movw    Hook+HB_BX, %bx
        movw    Hook+HB_CX, %cx
        movw    Hook+HB_DX, %dx
        movw    Hook+HB_DI, %di
        movw    Hook+HB_BP, %bp
        movw    Hook+HB_SI, %si
        movw    Hook+HB_ES, %es
        .endm

        .code16
        .section .res.text, "ax"
        .globl  RedirectorEntry
RedirectorEntry:
        pushf                           /* SS:SP -> FLAGS', IP, CS, FLAGS */
        cmpw    $0, %cs:ResidentMark
        je      Pass
        cmpw    $0, %cs:Hook+HB_BUSY
        je      Capture
Pass:   popf                            /* SS:SP -> IP, CS, FLAGS */
        ljmp    *%cs:Hook+HB_PREVIOUS_OFFSET

        /* Capture, interrupts still disabled. */
Capture:
        popf                            /* SS:SP -> IP, CS, FLAGS */
        movw    $0xFFFF, %cs:Hook+HB_BUSY
        movw    %ds, %cs:Hook+HB_DS
        pushw   %cs                     /* DS: the program's segment from here */
        popw    %ds
        movw    %ax, Hook+HB_AX
        movw    %bx, Hook+HB_BX
        movw    %cx, Hook+HB_CX
        movw    %dx, Hook+HB_DX
        movw    %bp, Hook+HB_BP
        movw    %si, Hook+HB_SI
        movw    %di, Hook+HB_DI
        movw    %es, Hook+HB_ES
        movw    %sp, %bp
        movw    4(%bp), %ax             /* FLAGS from the interrupt frame */
        movw    %ax, Hook+HB_FLAGS
        movw    %ss, Hook+HB_SAVED_SS
        movw    %sp, Hook+HB_SAVED_SP
        movl    %esp, SavedCallerEsp

        movw    %ds, %ax                /* switch to the private stack */
        movw    %ax, %ss
        movzwl  PrivateStackTop, %esp
        movw    %ax, %es
        movw    Hook+HB_INTERRUPT_NUMBER, %ax
        movw    %ax, StackOwner         /* written, never read: Busy guards */
        sti
        cld
        /* Private stack: FS, EDX, ECX, EAX. Compiled code keeps EBX, ESI,
         * EDI and EBP whole, and nothing here touches EBX's upper half. */
        pushl   %eax
        pushl   %ecx
        pushl   %edx
        pushw   %fs

        cmpb    $2, DosVersion          /* DOS 2: no current-process request */
        je      Dos2
        movb    $0x51, %ah              /* passes our own gate: Busy is set */
        int     $0x21
        cld                             /* whatever the handlers left */
        movw    %bx, ResidentMark
Watch:  movzbl  Hook+HB_AX+1, %eax      /* the function */
        cmpb    $WATCHED_LAST, %al
        ja      Chain
        btl     %eax, WatchedFunctions
        jnc     Chain
        movw    $Hook, %bx              /* the caller's registers */
        movw    ResidentMark, %bp       /* the current process */
        calll   RedirectOpenRequest
        jc      Refuse

        /* ChainToPrevious. */
Chain:  Restore
        movw    Hook+HB_FLAGS, %ax
        andw    $0xFCFF, %ax            /* as the processor delivers it: IF, TF clear */
        pushw   %ax
        popf
        movw    Hook+HB_AX, %ax
        movw    $0, Hook+HB_BUSY
        movw    Hook+HB_DS, %ds
        ljmp    *%cs:Hook+HB_PREVIOUS_OFFSET

        /* The refusal: answered here, as DOS answers an error. The caller
         * gets its registers back but AX = 5 (access denied), and its own
         * flags with the carry set, from its interrupt frame. */
Refuse: Restore
        movw    %sp, %bp
        orb     $1, 4(%bp)              /* CF in the frame's FLAGS */
        movw    Hook+HB_BP, %bp
        movw    $5, %ax
        movw    $0, Hook+HB_BUSY
        movw    Hook+HB_DS, %ds
        iret

Dos2:   movw    $0xFFFF, ResidentMark
        jmp     Watch

        .section .bss.res.SavedCallerEsp, "aw", @nobits
        .balign 4
SavedCallerEsp:
        .skip   4
