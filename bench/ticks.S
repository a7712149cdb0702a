// TICKS.COM: writes the time to standard output, for the DOS benchmark's timings: the BIOS
// clock's count of ticks since midnight (about 18.2 a second), the timer chip's count within
// the tick, and whether the tick's interrupt is still waiting, as "TTTTTTTT CCCC P" (hex
// digits, P 0 or 1) and CR LF.
// TICKS.COM S first sets the timer chip's counter 0 to count down once a tick (mode 2, the
// rate generator, from 65536) instead of twice (the BIOS's mode 3), at the same rate, so that
// its count tells how far into the tick the time is; nothing is written.
    .code16
    .globl _start
_start:
    cmpb $0, 0x80
    je 1f
    cmpb $'S', 0x82
    jne 1f
    // Counter 0, low byte then high byte, mode 2, binary (port 43h); its count 0, 65536.
    mov $0x34, %al
    out %al, $0x43
    xor %al, %al
    out %al, $0x40
    out %al, $0x40
    mov $0x4c00, %ax
    int $0x21
1:  cli
    // Latch counter 0 (command 00h) and read its count, low byte first.
    xor %al, %al
    out %al, $0x43
    in $0x40, %al
    mov %al, %bl
    in $0x40, %al
    mov %al, %bh
    // The tick count in the BIOS data area, 0040:006C.
    push %ds
    mov $0x40, %ax
    mov %ax, %ds
    mov 0x6c, %dx
    mov 0x6e, %cx
    pop %ds
    // The interrupt controller's request register (OCW3 0Ah): bit 0, the timer's tick waiting.
    mov $0x0a, %al
    out %al, $0x20
    in $0x20, %al
    sti
    and $1, %al
    add $'0', %al
    mov %al, pending
    mov $digits, %di
    mov %cx, %ax
    call hex4
    mov %dx, %ax
    call hex4
    inc %di
    mov %bx, %ax
    call hex4
    // Write the line (function 40h to handle 1) and end with status 0 (function 4Ch).
    mov $0x4000, %ax
    mov $1, %bx
    mov $(end - digits), %cx
    mov $digits, %dx
    int $0x21
    mov $0x4c00, %ax
    int $0x21

// Stores AX as four hexadecimal digits at DI, moving DI past them; keeps BX, DX.
hex4:
    push %bx
    mov $4, %cx
2:  rol $4, %ax
    mov %al, %bl
    and $0x0f, %bl
    add $'0', %bl
    cmp $'9', %bl
    jbe 3f
    add $7, %bl
3:  mov %bl, (%di)
    inc %di
    loop 2b
    pop %bx
    ret

digits:
    .ascii "00000000 0000 "
pending:
    .ascii "0\r\n"
end:
