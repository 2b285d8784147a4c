/* Start-up code for the rig's DOS test clients (.COM, loaded at CS:0100h).
   Clears .bss (DOS leaves whatever was in memory there), keeps the upper
   half of ESP at 0 for the 32-bit addressing g++ -m16 emits, calls
   main() and ends the program with its return value as the exit code. */
    .code16
    .section .text.entry,"ax",@progbits
    .globl _start
_start:
    movzwl  %sp, %esp
    cld
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorb    %al, %al
    rep stosb
    calll   main
    movb    $0x4c, %ah
    int     $0x21
