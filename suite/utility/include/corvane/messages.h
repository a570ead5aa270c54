// The suite's message table: the text of each numbered message and the captions of the
// message kinds, shared by the console and Qt presenters.
#pragma once

#include <string>

namespace corvane {

// The text of message number with value1 and value2 substituted where the text uses them;
// a generic text naming the number for numbers the table does not hold.
std::string MessageText(int number, long value1, long value2);

// A practice table as the messages name it, by the number the program passes for it (its
// first key number): "the patient table (table 19)", or "table 36" for a table the suite
// has no name for.
std::string TableText(long tableNo);

// The caption of a numbered message of kind (QLM_KIND_RANGE, QLM_KIND_ERROR); "Corvane" for
// other kinds.
std::string MessageCaption(int kind);

}  // namespace corvane
