/* Flat .COM image: one segment, code at offset 100h after the PSP. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS
{
    psp_tail = 0x80;
    . = 0x100;
    .text : {
        *(.text.entry)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    _end = .;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
