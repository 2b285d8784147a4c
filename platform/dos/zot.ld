/* ZOT.COM layout. One 64 KiB segment, origin 100h after the PSP.
 *
 *   100h  .entry      a jump to the start-up code
 *         .res        resident: interrupt-time code, the SignatureArea
 *                     (paragraph-aligned), resident data, the 1,024-byte
 *                     stack area (the installer's, then the private stack)
 *         ResidentTexts  where the kept texts (the name table, its names and
 *                     the path block) are copied at the end of the installer
 *                     run; keep-resident keeps the PSP up to their end
 *         .tr         transient: installer code, messages, help text
 *         .trbss      transient data
 *         TextStore   the installer's text store, as large as the memory
 *                     DOS gives and the segment allow
 *
 * Nothing past ResidentTexts may be reached from resident code, which the
 * NOCROSSREFS_TO lines enforce at link time.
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
        /* The program's stack area: the installer run's stack, then the
         * private stack of captured requests. Its bottom holds the
         * installer run's last step (MoveAndKeep), which overwrites the
         * transient code with the kept bytes and so must run from here; it
         * runs once, before any request has used this stack, on the stack's
         * middle, below the installer's frames at its top (some 160 bytes). */
        ResidentStackBottom = .;
        KEEP(*(.res.final))
        FinalCodeEnd = .;
        . = ResidentStackBottom + 512;
        FinalStackTop = .;
        . = ResidentStackBottom + 1024;
        ResidentStackTop = .;
        ResidentTexts = .;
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
        . = ALIGN(16);
        TextStore = .;
    }

    /* Global constructors would never run: there must be none. */
    .ctors_check : { *(.init_array*) *(.ctors*) }

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

/* The copy guard's records and the answer of its path request, in the
 * PSP's FCB and command-tail area (redirector/redirect.cpp). */
PspGuard = 0x5C;
PathAnswer = 0x80;

/* What a run needs at least: its image and a store of 512 bytes, enough for
 * a removal, the help and a second ZOT C. An install asks for more later
 * (installer/scan.cpp). */
ImageEnd = TextStore + 512;
ImageParagraphs = (ImageEnd + 15) / 16;

/* Resident code must reach nothing that keep-resident gives back. */
NOCROSSREFS_TO(.tr .res)
NOCROSSREFS_TO(.trbss .res)

ASSERT(SIZEOF(.ctors_check) == 0, "global constructors are not run in ZOT.COM")
ASSERT(ImageEnd <= 0xF000, "ZOT.COM image too large")
ASSERT(SignatureArea % 16 == 0, "SignatureArea must start a paragraph")
ASSERT(FinalCodeEnd + 256 <= FinalStackTop, "MoveAndKeep must lie well below its stack")
ASSERT(TextStore % 16 == 0, "the text store starts a paragraph")
