/* probe_int21: issues one INT 21h with every register loaded from
   probe_in and records every register after the call in probe_out.

   Layout of both records (see opentest.cpp, struct Regs):
     0 EAX  4 EBX  8 ECX 12 EDX 16 ESI 20 EDI 24 EBP 28 ESP
    32 DS  34 ES  36 FS  38 GS  40 SS  44 EFLAGS
   On the way in, ESP, DS, SS and EFLAGS are not loaded but recorded as
   they are at the INT instruction. After the call the values are saved
   through CS, since DS or SS may come back wrong; then the caller's
   stack and registers are put back. */
    .code16
    .text
    .globl probe_int21
probe_int21:
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movl    %esp, saved_esp
    movw    %ss, probe_in+40
    movw    %ds, probe_in+32
    movw    probe_in+34, %es
    movw    probe_in+36, %fs
    movw    probe_in+38, %gs
    movl    probe_in+0, %eax
    movl    probe_in+8, %ecx
    movl    probe_in+12, %edx
    movl    probe_in+16, %esi
    movl    probe_in+20, %edi
    movl    probe_in+24, %ebp
    movl    probe_in+4, %ebx
    movl    %esp, probe_in+28
    pushfl
    popl    probe_in+44
    int     $0x21
    movl    %eax, %cs:probe_out+0
    movl    %ebx, %cs:probe_out+4
    movl    %ecx, %cs:probe_out+8
    movl    %edx, %cs:probe_out+12
    movl    %esi, %cs:probe_out+16
    movl    %edi, %cs:probe_out+20
    movl    %ebp, %cs:probe_out+24
    movl    %esp, %cs:probe_out+28
    movw    %ds, %cs:probe_out+32
    movw    %es, %cs:probe_out+34
    movw    %fs, %cs:probe_out+36
    movw    %gs, %cs:probe_out+38
    movw    %ss, %cs:probe_out+40
    /* Flags survive the moves below; take them once the stack is ours. */
    movw    %cs, %ax
    movw    %ax, %ss
    movl    %cs:saved_esp, %esp
    pushfl
    popl    %cs:probe_out+44
    cld                     /* our C++ code assumes DF clear */
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    retl

    .bss
    .balign 4
    .globl probe_in, probe_out
probe_in:   .space 48
probe_out:  .space 48
saved_esp:  .space 4
