/* u32 dos_exec(const char* path, const void* block)   (regparm: EAX, EDX)
   INT 21h 4B00h: runs path with the EXEC parameter block, both in our
   segment. DOS keeps none of our registers but CS:IP across it (DOS 2 not
   even SS:SP), so the stack pointer is kept here and every segment
   register reloaded from CS. Returns 0, or 10000h + DOS's error code. */
    .code16
    .text
    .globl dos_exec
dos_exec:
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    pushl   %ebp
    movl    %esp, %cs:saved_esp
    movw    %dx, %bx                /* ES:BX -> parameter block */
    movw    %ax, %dx                /* DS:DX -> path */
    movw    $0x4b00, %ax
    int     $0x21
    movw    %cs, %bx                /* moves keep the carry */
    cli
    movw    %bx, %ss
    movl    %cs:saved_esp, %esp
    sti
    movw    %bx, %ds
    movw    %bx, %es
    movzwl  %ax, %eax
    jnc     1f
    orl     $0x10000, %eax
    jmp     2f
1:  xorl    %eax, %eax
2:  cld
    popl    %ebp
    popl    %edi
    popl    %esi
    popl    %ebx
    retl
saved_esp:
    .long   0
