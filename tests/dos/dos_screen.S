// SCREEN.COM NAME: writes what DOS's text screen shows to the file NAME, for the DOSBox test.
// The file holds the 80x25 cells of the colour text page at B800:0000 (character and
// attribute, 4000 bytes), then the cursor's column and row (one byte each).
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
    mov %ax, %bx
    // The cursor of page 0 (BIOS function 03h): DL column, DH row.
    push %bx
    mov $0x0300, %ax
    xor %bx, %bx
    int $0x10
    pop %bx
    mov %dx, cursor
    // The screen's cells, written from the video segment (function 40h).
    push %ds
    mov $0xb800, %ax
    mov %ax, %ds
    mov $0x4000, %ax
    mov $4000, %cx
    xor %dx, %dx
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
cursor:
    .word 0
