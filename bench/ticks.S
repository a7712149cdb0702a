// TICKS.COM: writes the BIOS clock's count of ticks since midnight (about 18.2 a second) to
// standard output as eight hexadecimal digits and CR LF, for the DOS benchmark's timings.
    .code16
    .globl _start
_start:
    // The tick count (BIOS function 00h of interrupt 1Ah): CX high word, DX low word.
    mov $0, %ah
    int $0x1a
    mov $digits, %di
    mov %cx, %ax
    call hex4
    mov %dx, %ax
    call hex4
    // Write the digits (function 40h to handle 1) and end with status 0 (function 4Ch).
    mov $0x4000, %ax
    mov $1, %bx
    mov $10, %cx
    mov $digits, %dx
    int $0x21
    mov $0x4c00, %ax
    int $0x21

// Stores AX as four hexadecimal digits at DI, moving DI past them.
hex4:
    mov $4, %cx
1:  rol $4, %ax
    mov %al, %bl
    and $0x0f, %bl
    add $'0', %bl
    cmp $'9', %bl
    jbe 2f
    add $7, %bl
2:  mov %bl, (%di)
    inc %di
    loop 1b
    ret

digits:
    .ascii "00000000\r\n"
