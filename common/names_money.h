// The display texts of a person's name and of an amount of money, as the whole suite
// writes them (the texts themselves come from the utility library).
#pragma once

#include <cstdint>

#include "qlm32.h"

// Writes the display name of the three name fields into text, at most size bytes with the
// terminating zero; returns the library's result (non-zero when written, 0 for size 0).
int16_t PersonNameToText(char* text, const char* lastName, const char* firstName,
                         const char* middleInitial, uint16_t size);

// Writes amount (in hundredths) as money text into text (at least 20 bytes); returns the
// library's result (non-zero when written).
int16_t MoneyToText(char* text, int32_t amount);
