/* OPENTIME's IRQ 0 handler (INT 08h): counts every timer interrupt, and
   those that find the speaker on (port 61h bits 0 and 1 set), and hands
   only every irq0_every-th interrupt to the handler that was in place
   before (the BIOS tick), as games with a fast timer do; the others it
   acknowledges itself. irq0_every 0 hands on none: the BIOS tick stalls.

   In: nothing (hardware interrupt). Out: irq0_count + 1, irq0_beeping + 1
   while the speaker sounds. Uses and keeps every register. Calls: the
   previous INT 08h handler, by a far jump. */
    .code16
    .text
    .globl irq0_handler, irq0_count, irq0_beeping, irq0_every, irq0_old
irq0_handler:
    pushw   %ax
    incl    %cs:irq0_count
    inb     $0x61, %al
    andb    $3, %al
    cmpb    $3, %al
    jne     1f
    incl    %cs:irq0_beeping
1:  cmpw    $0, %cs:irq0_every
    je      2f
    decw    %cs:irq0_left
    jnz     2f
    movw    %cs:irq0_every, %ax
    movw    %ax, %cs:irq0_left
    popw    %ax
    ljmp    *%cs:irq0_old
2:  movb    $0x20, %al              /* end of interrupt */
    outb    %al, $0x20
    popw    %ax
    iret

    .data
irq0_count:   .long 0
irq0_beeping: .long 0
irq0_every:   .word 0
irq0_left:    .word 1
irq0_old:     .word 0, 0            /* offset, segment */
