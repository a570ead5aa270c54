// The program's name and money texts, forwarded to the utility library.
#include "common/names_money.h"

int16_t PersonNameToText(char* text, const char* lastName, const char* firstName,
                         const char* middleInitial, uint16_t size) {
    return QLM_PackName(text, lastName, firstName, middleInitial, size);
}

int16_t MoneyToText(char* text, int32_t amount) {
    return QLM_FormatMoney(text, amount);
}
