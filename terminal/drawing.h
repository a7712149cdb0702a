// A console drawn by lumo's own terminal: what the DOS and Windows layers share. Until the
// first control sequence the bytes go to the console as they are, so that the messages
// before the page scroll the console's own way; at that sequence, the home and erase that
// clear the screen, lumo's terminal takes the console's cells over, blank, and from then on
// each write is applied to it, the box of cells it changed copied to the console and the
// console's cursor placed when it moved. The platform gives the steps that touch its console.
#ifndef LUMO_TERMINAL_DRAWING_H
#define LUMO_TERMINAL_DRAWING_H

#include "terminal/terminal.h"

// --- What the platform gives ---

// Writes n bytes (at least one) to the output as they are.
void console_bytes(const char* bytes, unsigned n);
// Starts lumo's terminal (terminal_start) on cells for the console's screen; false when it
// cannot, and the bytes then go on to the console as they are.
bool console_cells();
// Copies a box of cells that changed (terminal_row gives them) to the console's screen.
void console_copy(const TerminalChanges& box);
// Places the console's cursor on the screen's row and column.
void console_cursor(short row, short column);

// --- What it gives ---

// The output is a console that lumo's terminal may draw: it takes the console over at the
// next sequence.
void drawing_allow();
// True once lumo's terminal draws the console.
bool drawing_on();
// Writes n bytes: to the console as they are, or through lumo's terminal once it draws.
void drawing_write(const char* bytes, unsigned n);

#endif
