/* RedirectOpenRequest: what a captured request of a watched function does
 * (redirector/redirect.h says what, redirector/request_host.cpp is the
 * host's twin). Resident; called by the interrupt gate on the private
 * stack, DS = ES = SS, DF clear, interrupts enabled.
 *
 * In:  AL the function (AH of the request), BX the captured registers
 *      (CapturedRegisters), BP the current process.
 * Out: CF set: refuse the request (the gate answers it with AX = 5).
 *      AX, CX, DX, SI, DI and FS changed, and the upper halves of EAX, ECX
 *      and EDX; BX, BP and the upper halves of EBX, ESI, EDI and EBP kept.
 * Calls: IsServedPath, Beep, INT 21/60 (DOS 3.0 and later).
 */
#include "redirector/nameindex.h"
#include "redirector/redirect.h"

        .code16
        .section .res.text, "ax"
        .globl  RedirectOpenRequest
RedirectOpenRequest:
        cmpb    $0x3D, %al
        jne     NotOpen
        testb   $3, CR_AX(%bx)          /* AL & 7 of 1 or 2 may write; */
        jnz     OpenWrite               /* 0 or 4: a plain open */

        /* An open: the served form of a kept name is sent to the install
         * drive, unless that file is being written, and is then being
         * read. */
Open:   movw    CR_DS(%bx), %fs
        movw    CR_DX(%bx), %si
        movl    ServedDrives, %edx
        calll   IsServedPath
        jnc     Done
        cmpw    %bp, PspGuard+GA_WRITTEN_BY
        jne     Serve
        movw    $PspGuard+GA_WRITTEN, %di
        calll   SameName
        je      Done                    /* being written: untouched */
        movw    CR_DX(%bx), %si
Serve:  movb    DriveCode, %al
        movb    %al, %fs:(%si)
        calll   Beep
        movw    %bp, PspGuard+GA_READ_BY
        movw    $PspGuard+GA_READ, %di
Take:   movw    $CapturedName, %si      /* the record's name := CapturedName */
        movw    $LONGEST_SERVED_NAME / 4, %cx
        rep movsl
        clc
Done:   retl

/* SameName: ZF set when the record's name at DI is CapturedName. SI, DI
 * and CX changed. */
SameName:
        movw    $CapturedName, %si
        movw    $LONGEST_SERVED_NAME / 4, %cx
        repe cmpsl
        retl

OpenWrite:
        movb    CR_AX(%bx), %al
        andb    $7, %al
        decb    %al
        cmpb    $1, %al
        ja      Open                    /* no access mode DOS knows */
        movw    CR_DX(%bx), %si
        calll   GuardWrite
        jc      Done
        jmp     Open

NotOpen:
        cmpb    $0x3C, %al
        je      Create
        cmpb    $0x5B, %al
        je      Create
        cmpb    $0x6C, %al
        je      Extended
        /* A close, an EXEC, an end of a process: both records end. */
        movl    $0, PspGuard+GA_WRITTEN_BY
        clc
        retl

Create: movw    CR_DX(%bx), %si
        jmp     GuardWrite

        /* 6Ch writes with an access mode of 1 or 2 in BL, or an action in
         * DL that cuts the file (low nibble 2) or makes it (high nibble 1). */
Extended:
        movw    CR_BX(%bx), %ax
        andb    $7, %al
        decb    %al
        cmpb    $1, %al
        jbe     1f
        movw    CR_DX(%bx), %ax
        movb    %al, %ah
        andw    $0xF00F, %ax
        cmpb    $2, %al
        je      1f
        cmpb    $0x10, %ah
        je      1f
        clc
        retl
1:      movw    CR_SI(%bx), %si

/* GuardWrite: a create or an open for writing of the path at the caller's
 * DS:SI. When it names the install drive's file of a kept name: refused
 * (CF set) while that name is being read from there by this process, else
 * recorded as being written. DOS 3.0 and later resolve the path first
 * (relative, '.', '..', either case, '/'); DOS 2 has no such request, and
 * only the drive-letter form is known there. */
GuardWrite:
        movw    CR_DS(%bx), %fs
        cmpb    $3, DosVersion
        jb      1f
        pushw   %ds
        pushw   %fs
        popw    %ds                     /* DS:SI the path, ES:DI the answer */
        movw    $PathAnswer, %di
        movb    $0x60, %ah
        int     $0x21                   /* passes our own gate: Busy is set */
        popw    %ds
        cld                             /* whatever the handlers left */
        jc      NoWrite
        pushw   %ds
        popw    %fs
        movw    $PathAnswer, %si
1:      movl    InstallDrives, %edx
        calll   IsServedPath
        jnc     Done
        cmpw    %bp, PspGuard+GA_READ_BY
        jne     Write
        movw    $PspGuard+GA_READ, %di
        calll   SameName
        jne     Write
        stc                             /* being read: refused */
        retl
Write:  movw    %bp, PspGuard+GA_WRITTEN_BY
        movw    $PspGuard+GA_WRITTEN, %di
        jmp     Take
NoWrite:
        clc
        retl
