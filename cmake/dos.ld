/* lumo.com: code, data, stack and text buffer in one 64 KiB segment; DOS loads the file
   at offset 0x100, after the program segment prefix, and starts it there. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

/* Bytes kept below the stack pointer DOS gives us; the text buffer ends there. */
lumo_stack_reserve = 2048;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(EXCLUDE_FILE(*arguments.cpp.obj) .text EXCLUDE_FILE(*arguments.cpp.obj) .text.*)
    }
    .rodata : { *(EXCLUDE_FILE(*arguments.cpp.obj) .rodata EXCLUDE_FILE(*arguments.cpp.obj) .rodata.*) }
    .data : { *(.data .data.*) }
    /* Not in the file: the start-up code clears it. */
    .bss (NOLOAD) : {
        lumo_bss_start = .;
        *(.bss .bss.* COMMON)
        lumo_bss_end = .;
    }
    /* The text buffer is taken from here up to the stack's reserve, the terminal's cells first
       on the console. Their words stay aligned at 4, all a 386 asks; nothing takes a segment
       of its own here, so aligning to a paragraph (16) would only cost bytes of the buffer. */
    lumo_free_align = 4;
    . = ALIGN(lumo_free_align);
    lumo_free_start = .;
    /* The command line's check and its texts, which run only before the text buffer is
       taken, are loaded where the buffer goes and cost it no room; the buffer then overwrites
       them. The bytes of the zero-initialised data before them are in the file as zeros. */
    .arguments : { *arguments.cpp.obj(.text .text.* .rodata .rodata.*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
    ASSERT(lumo_free_start <= 0x10000 - lumo_stack_reserve, "lumo.com does not fit in its segment")
}
