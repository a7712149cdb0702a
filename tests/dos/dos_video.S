// VIDEO.COM LETTER: sets up the text screen before a console run of the DOSBox test.
//   VIDEO.COM 3  mode 3, colour text of 80x25, cleared (BIOS function 00h)
//   VIDEO.COM 5  mode 3 with the 8x8 font (function 11h AL=12h): 80x50 on a VGA
//   VIDEO.COM 1  mode 1, colour text of 40x25
//   VIDEO.COM C  the screen cleared in white on blue, attribute 1Fh (function 06h), the
//                cursor at its top-left corner (function 02h)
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
    mov $0x0200, %ax
    xor %bx, %bx
    xor %dx, %dx
    int $0x10
done:
    mov $0x4c00, %ax
    int $0x21
