/* ZOT.COM layout. One 64 KiB segment, origin 100h after the PSP.
 *
 *   100h  .entry      a jump to the start-up code
 *         .res        resident: interrupt-time code, the SignatureArea
 *                     (paragraph-aligned), resident data, the TextStore, the
 *                     1,024-byte private stack
 *         ResidentEnd end of the kept extent (paragraph-aligned)
 *         .tr         transient: installer code, messages, help text
 *         .trbss      transient data and the installer's own stack
 *         ImageEnd    end of what the installer run needs
 *
 * Keep-resident keeps PSP..ResidentEnd; nothing after it may be reached
 * from resident code, which the NOCROSSREFS_TO lines enforce at link time.
 */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .entry : { KEEP(*(.entry)) }

    .res : {
        ResidentCodeStart = .;
        *(.res.text .res.text.*)
        *(.res.rodata .res.rodata.*)
        . = ALIGN(16);
        SignatureArea = .;
        *(.res.signature)
        ResidentDataStart = .;
        *(.res.data .res.data.*)
        ResBssStart = .;
        *(.bss.res .bss.res.*)
        . = ALIGN(4);
        ResBssEnd = .;
        ResidentStackBottom = .;
        . += 1024;
        ResidentStackTop = .;
        . = ALIGN(16);
        ResidentEnd = .;
    }

    .tr : {
        TransientStart = .;
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(16);
    }

    .trbss (NOLOAD) : {
        TrBssStart = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        TrBssEnd = .;
        TransientStackBottom = .;
        . += 1024;
        TransientStackTop = .;
        . = ALIGN(16);
        ImageEnd = .;
    }

    /* Global constructors would never run: there must be none. */
    .ctors_check : { *(.init_array*) *(.ctors*) }

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

/* Resident code must reach nothing that keep-resident gives back. */
NOCROSSREFS_TO(.tr .res)
NOCROSSREFS_TO(.trbss .res)

ASSERT(SIZEOF(.ctors_check) == 0, "global constructors are not run in ZOT.COM")
ASSERT(ImageEnd <= 0xF000, "ZOT.COM image too large")
ASSERT(SignatureArea % 16 == 0, "SignatureArea must start a paragraph")
