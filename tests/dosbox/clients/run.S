/* RUN program [tail]  keeps 64 KiB of its block, runs program (a full path)
                       as its child with " tail" as the command tail, then
                       prints EXEC=OK code (the child's exit code) or
                       EXEC=ERR n, PSP= its own PSP, OWNER= and SIZE= the
                       owner and size (paragraphs) of the memory block that
                       PSP begins, and END= the end of its own image, each
                       in hex on a line of its own.
   Started where a removed ZOT's copy was, it checks that ZOT takes no stale
   image for a copy and leaves the launcher's memory alone. So its image is
   as small as we can make it (plain 16-bit code, no start-up code, no
   32-bit prefixes) and its buffers and saved stack pointer sit near the top
   of its segment, so that what a copy left beyond the image's end stays as
   it was.
   Exit code 0, 1 the EXEC failed, 255 usage. */
    .code16
    .set    TAIL, 0xF000            /* the child's command tail */
    .set    BLOCK, 0xF100           /* the EXEC parameter block */
    .set    SAVED_SP, 0xF1FE
    .set    OUT, 0xF200             /* what we print, built up here */

    .section .text.entry,"ax",@progbits
    .globl _start
_start:
    cld
    /* The path is cut out of our own tail in place (NUL over the CR). */
    xorw    %bx, %bx
    movb    0x80, %bl
    movb    %bh, 0x81(%bx)
    movw    $0x81, %si
1:  lodsb
    call    blank
    je      1b
    leaw    -1(%si), %dx            /* DS:DX -> path */
2:  testb   %al, %al
    je      3f
    call    blank
    je      3f
    lodsb
    jmp     2b
3:  decw    %si                     /* the byte after the path */
    cmpw    %si, %dx
    je      usage
    /* The rest becomes the child's tail: a blank, then what followed the
       path's first blank. */
    movw    $TAIL + 1, %di
    testb   %al, %al
    je      5f
    movb    %bh, (%si)              /* BH = 0 from the tail's length */
    incw    %si
    movb    $' ', %al
4:  stosb
    lodsb
    testb   %al, %al
    jne     4b
5:  movb    $'\r', %al
    stosb
    leaw    -(TAIL + 2)(%di), %ax
    movb    %al, TAIL

    /* Keep 64 KiB (the stack is at its top) and give the child the rest.
       ES = DS = CS = SS = our PSP, as DOS starts a .COM. */
    movb    $0x4a, %ah
    movw    $0x1000, %bx
    int     $0x21

    movw    $BLOCK, %di
    xorw    %ax, %ax                /* environment: a copy of ours */
    stosw
    movw    $TAIL, %ax
    call    far_stosw
    movw    $0x5c, %ax
    call    far_stosw
    movw    $0x6c, %ax
    call    far_stosw

    /* DOS 2 keeps neither SS:SP nor DS and ES across an EXEC. */
    movw    $BLOCK, %bx             /* ES:BX -> parameter block */
    movw    %sp, SAVED_SP
    movw    $0x4b00, %ax
    int     $0x21
    movw    %cs, %bx                /* moves keep the carry */
    cli
    movw    %bx, %ss
    movw    %cs:SAVED_SP, %sp
    sti
    movw    %bx, %ds
    movw    %bx, %es
    movw    $OUT, %di
    movw    $exec_err, %si
    movw    $1, %cx
    jc      6f
    movb    $0x4d, %ah
    int     $0x21
    xorb    %ah, %ah
    movw    $exec_ok, %si
    decw    %cx
6:  cld
    pushw   %cx                     /* the exit code; CH = 0 for field */
    call    field
    movw    $psp_label, %si
    movw    %bx, %ax
    call    field
    decw    %bx                     /* our MCB */
    movw    %bx, %es
    movw    %es:1, %ax
    movw    %es:3, %dx
    pushw   %ds
    popw    %es
    call    field
    movw    %dx, %ax
    call    field
    movw    $_end, %ax
    call    field
    movw    $0x0a0d, %ax
    stosw
    movw    $OUT, %dx
    movw    %di, %cx
    subw    %dx, %cx
    call    write
    popw    %ax
exit:
    movb    $0x4c, %ah
    int     $0x21

usage:
    movw    $usage_text, %dx
    movw    $usage_end - usage_text, %cx
    call    write
    movb    $255, %al
    jmp     exit

/* ZF set when AL is a blank (space or tab). */
blank:
    cmpb    $' ', %al
    je      1f
    cmpb    $'\t', %al
1:  ret

/* Stores AX, then our segment, at ES:DI. */
far_stosw:
    stosw
    movw    %cs, %ax
    stosw
    ret

/* Appends the NUL-ended label at SI and AX in four hex digits at DI; SI
   ends past the NUL, at the next label. */
field:
    movb    (%si), %cl
    incw    %si
    jcxz    2f                      /* CH is 0 here */
    movb    %cl, (%di)
    incw    %di
    jmp     field
2:  movb    $4, %cl
3:  rolw    $4, %ax
    pushw   %ax
    andb    $15, %al
    addb    $'0', %al
    cmpb    $'9', %al
    jbe     4f
    addb    $'A' - '0' - 10, %al
4:  stosb
    popw    %ax
    loop    3b
    ret

/* Writes CX bytes at DS:DX to standard output. */
write:
    movb    $0x40, %ah
    movw    $1, %bx
    int     $0x21
    ret

exec_err:   .asciz "EXEC=ERR "
exec_ok:    .asciz "EXEC=OK "
psp_label:  .asciz "\r\nPSP="
            .asciz "\r\nOWNER="
            .asciz "\r\nSIZE="
            .asciz "\r\nEND="
usage_text: .ascii "usage: RUN program [tail]\r\n"
usage_end:
