// The suite's message table: the text of each numbered message and the captions of the
// message kinds, shared by the console and Qt presenters.
#pragma once

#include <string>

namespace corvane {

// The text of message number with value1 and value2 substituted where the text uses them;
// a generic text naming the number for numbers the table does not hold.
std::string MessageText(int number, long value1, long value2);

// The caption of a numbered message of kind (QLM_KIND_RANGE, QLM_KIND_ERROR); "Corvane" for
// other kinds.
std::string MessageCaption(int kind);

}  // namespace corvane
