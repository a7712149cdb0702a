// VIDEO.COM LETTER: sets up the text screen before a console run of the DOSBox test.
//   VIDEO.COM 3  mode 3, colour text of 80x25, cleared (BIOS function 00h)
//   VIDEO.COM 5  mode 3 with the 8x8 font (function 11h AL=12h): 80x50 on a VGA
//   VIDEO.COM 1  mode 1, colour text of 40x25
//   VIDEO.COM C  the screen cleared in white on blue, attribute 1Fh (function 06h), the
//                cursor at its top-left corner (function 02h)
//   VIDEO.COM F  the page's cells written as blanks in white on blue straight into the video
//                memory at B800h, as many as the BIOS's columns and rows say, and the cursor
//                at the top-left corner: DOSBox's BIOS clears the screens of some SVGA modes
//                (function 06h) only in its own records, the video memory left as it was
//   VIDEO.COM Mhh  the video mode hh, two hex digits (function 00h): bit 7 set keeps the
//                screen as it was, and the BIOS then reports the mode with bit 7 set
//   VIDEO.COM Z  the BIOS's columns word (0040:004A) set to 0
//   VIDEO.COM W  the BIOS's columns word set to 80 again
//   VIDEO.COM R  the BIOS's rows byte (0040:0084) set to 48, 49 rows in a mode of 25, and
//                the video memory of rows 26 to 49 past the page filled with "#" in grey
// Any other letter ends with status 2.
    .code16
    .globl _start
_start:
    // The letter: the first byte of the command tail that is not a blank.
    mov $0x81, %si
1:  lodsb
    cmp $' ', %al
    je 1b
    cmp $'3', %al
    je mode3
    cmp $'5', %al
    je rows50
    cmp $'1', %al
    je mode1
    cmp $'C', %al
    je colour
    cmp $'F', %al
    je fill
    cmp $'M', %al
    je mode
    cmp $'Z', %al
    je no_columns
    cmp $'W', %al
    je columns80
    cmp $'R', %al
    je rows49
    mov $0x4c02, %ax
    int $0x21
mode3:
    mov $0x0003, %ax
    int $0x10
    jmp done
rows50:
    mov $0x0003, %ax
    int $0x10
    mov $0x1112, %ax
    xor %bl, %bl
    int $0x10
    jmp done
mode1:
    mov $0x0001, %ax
    int $0x10
    jmp done
colour:
    // The whole screen, its size from the BIOS data area: columns at 0040:004A, the last row
    // at 0040:0084.
    push %ds
    mov $0x40, %ax
    mov %ax, %ds
    mov 0x4a, %dl
    dec %dl
    mov 0x84, %dh
    pop %ds
    mov $0x0600, %ax
    mov $0x1f00, %bx
    xor %cx, %cx
    int $0x10
home:
    mov $0x0200, %ax
    xor %bx, %bx
    xor %dx, %dx
    int $0x10
    jmp done
fill:
    push %es
    mov $0x40, %ax
    mov %ax, %es
    mov %es:0x4a, %ax
    movzbw %es:0x84, %cx
    inc %cx
    mul %cx
    mov %ax, %cx
    mov $0xb800, %ax
    mov %ax, %es
    xor %di, %di
    mov $0x1f20, %ax
    cld
    rep stosw
    pop %es
    jmp home
mode:
    call hex_digit
    mov %al, %ah
    shl $4, %ah
    call hex_digit
    or %ah, %al
    xor %ah, %ah
    int $0x10
    jmp done
no_columns:
    xor %ax, %ax
    jmp set_columns
columns80:
    mov $80, %ax
set_columns:
    push %ds
    mov $0x40, %bx
    mov %bx, %ds
    mov %ax, 0x4a
    pop %ds
    jmp done
rows49:
    // 24 rows of 80 cells after the 25 of the page, then the rows byte.
    push %es
    mov $0xb800, %ax
    mov %ax, %es
    mov $80 * 25 * 2, %di
    mov $80 * 24, %cx
    mov $0x0723, %ax
    cld
    rep stosw
    mov $0x40, %ax
    mov %ax, %es
    movb $48, %es:0x84
    pop %es
    jmp done
done:
    mov $0x4c00, %ax
    int $0x21

// The value of the next hex digit of the command tail at SI (0-9, A-F) in AL; status 2
// for any other byte.
hex_digit:
    lodsb
    sub $'0', %al
    cmp $9, %al
    jbe 1f
    sub $'A' - '0' - 10, %al
    cmp $10, %al
    jb 2f
    cmp $15, %al
    ja 2f
1:  ret
2:  mov $0x4c02, %ax
    int $0x21
