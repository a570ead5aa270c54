// Removing blanks (the space character only) from either end of a zero-terminated text, in
// place. Used by the date fields and wherever typed text is compared.
#pragma once

// Removes the blanks at the start of text by moving the rest forward; returns text. An
// all-blank text becomes empty.
char* TrimLeadingBlanks(char* text);

// Removes the blanks at the end of text; returns text. An all-blank text becomes empty.
char* TrimTrailingBlanks(char* text);
