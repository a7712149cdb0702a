// SCREEN.COM NAME: writes what DOS's text screen shows to the file NAME, for the DOSBox test.
// The file holds the screen's columns, rows, video mode and active page (one byte each),
// then the active page's cells, row after row (character and attribute), then the cursor's
// column and row on that page (one byte each). The size comes from the BIOS: the columns
// from function 0Fh, the rows from the BIOS data area where an EGA or later BIOS keeps them
// (it answers function 12h BL=10h), 25 otherwise. The page is read at its offset in the
// video segment, B000h in the monochrome mode 7 and B800h in the others.
    .code16
    .globl _start
_start:
    cld
    // The file name is the command tail without its leading blanks, ended at its CR.
    mov $0x81, %si
1:  lodsb
    cmp $' ', %al
    je 1b
    lea -1(%si), %dx
2:  lodsb
    cmp $'\r', %al
    jne 2b
    movb $0, -1(%si)
    // Create the file (function 3Ch); status 2 when it cannot be made.
    mov $0x3c00, %ax
    xor %cx, %cx
    int $0x21
    jc 9f
    mov %ax, handle
    // The mode, columns and active page (function 0Fh): AL mode, AH columns, BH page.
    mov $0x0f00, %ax
    int $0x10
    mov %ah, columns
    mov %al, mode
    mov %bh, page
    // The rows: 25 unless an EGA or later BIOS changes BL and keeps the last row at 0040:0084.
    mov $0x1200, %ax
    mov $0x10, %bl
    int $0x10
    cmp $0x10, %bl
    je 3f
    push %es
    mov $0x40, %ax
    mov %ax, %es
    mov %es:0x84, %al
    pop %es
    inc %al
    mov %al, rows
3:  // The cursor on the active page (function 03h): DL column, DH row.
    mov $0x0300, %ax
    mov page, %bh
    int $0x10
    mov %dx, cursor
    // The header, then rows * columns * 2 bytes of cells from the page (function 40h).
    mov $0x4000, %ax
    mov handle, %bx
    mov $4, %cx
    mov $columns, %dx
    int $0x21
    mov rows, %al
    mulb columns
    shl $1, %ax
    mov %ax, %cx
    push %es
    mov $0x40, %ax
    mov %ax, %es
    mov %es:0x4e, %dx
    pop %es
    mov $0xb800, %ax
    cmpb $7, mode
    jne 4f
    mov $0xb000, %ax
4:  push %ds
    mov %ax, %ds
    mov $0x4000, %ax
    int $0x21
    pop %ds
    mov $0x4000, %ax
    mov $2, %cx
    mov $cursor, %dx
    int $0x21
    // Close it (function 3Eh) and end with status 0 (function 4Ch).
    mov $0x3e00, %ax
    int $0x21
    mov $0x4c00, %ax
    int $0x21
9:  mov $0x4c02, %ax
    int $0x21
handle:
    .word 0
columns:
    .byte 0
rows:
    .byte 25
mode:
    .byte 0
page:
    .byte 0
cursor:
    .word 0
