/* Program entry: DOS starts a .COM at 100h with CS = DS = ES = SS = PSP.
 *
 * The processor check runs first, in 8086 code: ZOT itself is 386 code.
 * On an 8086/8088 bits 12-15 of FLAGS cannot be cleared; on a 286 in real
 * mode they cannot be set. Either way ZOT prints one line and exits with 4.
 * Then the memory check: DOS may load ZOT into a block too small for its
 * stack, data and the small text store a removal, the help or a second
 * ZOT C needs (LH into a small upper memory block, little memory left);
 * ZOT says so and exits with 3 before it uses any of that. An install
 * checks for the room its names need later, once it knows there is no
 * copy to report or remove.
 */
#include "dos/exitcodes.h"

        .code16
        .section .entry, "ax"
        .globl _start
_start:
        jmp     StartUp

        .section .text.startup_entry, "ax"
StartUp:
        pushf                           /* the flags DOS started us with */
        pushf
        pop     %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      OldProcessor
        mov     $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0xF000, %ax
        jz      OldProcessor

        /* A 386 or later. */
        popf
        cld
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     2, %dx                  /* PSP: the segment just past our block */
        sub     %ax, %dx
        cmp     $ImageParagraphs, %dx
        jb      TooLittleMemory

        /* Own stack first, with ESP's upper half clear: the program's
         * stack area, the private stack of later captured requests. */
        cli
        mov     %ax, %ss
        movl    $ResidentStackTop, %esp
        sti

        /* DOS leaves memory past the file as it found it: clear both
         * zero-initialised areas before any compiled code runs. */
        xor     %eax, %eax
        movl    $ResBssStart, %edi
        movl    $ResBssEnd, %ecx
        subl    %edi, %ecx
        addr32 rep stosb
        movl    $TrBssStart, %edi
        movl    $TrBssEnd, %ecx
        subl    %edi, %ecx
        addr32 rep stosb

        xor     %ebp, %ebp
        calll   StartUpMain
        /* StartUpMain ends the process and never returns. */
        hlt

OldProcessor:
        mov     $OldProcessorMessageEnd - OldProcessorMessage, %cx
        mov     $OldProcessorMessage, %dx
        mov     $EXIT_OLD_PROCESSOR, %si
        jmp     SayAndExit
TooLittleMemory:
        mov     $TooLittleMemoryMessageEnd - TooLittleMemoryMessage, %cx
        mov     $TooLittleMemoryMessage, %dx
        mov     $EXIT_NO_MEMORY, %si
SayAndExit:
        mov     $0x4000, %ax
        mov     $1, %bx
        int     $0x21
        mov     %si, %ax
        mov     $0x4C, %ah
        int     $0x21

        .section .rodata.startup_entry, "a"
OldProcessorMessage:
        .ascii  "ZOT needs a 386 or later processor.\r\n"
OldProcessorMessageEnd:
TooLittleMemoryMessage:
        .ascii  "ZOT needs more free memory.\r\n"
TooLittleMemoryMessageEnd:
