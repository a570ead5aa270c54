// The suite's message table: one text per message number the program uses, with the two
// numbers of the call filled in, and the captions of the message kinds.
#include "corvane/messages.h"

#include <string>

#include "qlm32.h"

namespace corvane {
namespace {

// The table each open/close failure message is about, in message number order.
const char* TableOfMessage(int offset) {
    // The position is the meaning: open and close messages share this list, each counted from the
    // first number of its own range. Offset 4 is "patient" in both, so an entry inserted or moved
    // renames the tables of all messages after it.
    static constexpr const char* kTables[] = {
        "procedure code",      // 3062 / 3086
        "provider",            // 3063
        "practice table 14",   // 3064
        "practice table 17",   // 3065
        "patient",             // 3066
        "insurance plan",      // 3067
        "practice table 6",    // 3068
        "practice table 7",    // 3069
        "practice table 9",    // 3070
        "practice table 10",   // 3071
        "practice table 11",   // 3072
        "definition",          // 3073
        "practice table 4",    // 3074
        "practice table 5",    // 3075
        "procedure log",       // 3076
        "practice table 16",   // 3077
        "practice table 12",   // 3078
        "practice table 18",   // 3079
        "practice table 19",   // 3080
        "account",             // 3081
        "practice table 21",   // 3082
        "insurance coverage",  // 3083
        "practice",            // 3084: any other table
    };
    // There is no bounds check here; MessageText tests the number against the range before it
    // subtracts.
    return kTables[offset];
}

// Begins with a line feed, so it is appended straight after a finished sentence: Numbers(5, 12)
// adds a second line "(error 5, file 12)".
std::string Numbers(long error, long file) {
    return "\n(error " + std::to_string(error) + ", file " + std::to_string(file) + ")";
}

// The practice tables the suite names, by their first key number.
const char* TableNameOfKey(long firstKeyNo) {
    // The numbers here are a different numbering from the message offsets above: "patient" is key
    // 19 in this list but offset 4 in kTables.
    struct Named {
        long firstKeyNo;
        const char* name;
    };
    static constexpr Named kNamed[] = {
        {1, "procedure code"}, {6, "provider"},         {19, "patient"},
        {44, "definition"},    {52, "procedure log"},   {70, "account"},
        {106, "fee schedule"}, {268, "insurance plan"}, {282, "insurance coverage"},
    };
    // Only an exact first key number matches. Key 20 is not taken for the patient table, and
    // nullptr tells TableText to fall back to the bare number.
    for (const Named& named : kNamed) {
        if (named.firstKeyNo == firstKeyNo) {
            return named.name;
        }
    }
    return nullptr;
}

// text with its first letter in upper case, for the start of a sentence.
std::string Capitalised(std::string text) {
    // Only ASCII a to z is changed, without regard to the locale; an empty text or one that starts
    // with another character passes through.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

}  // namespace

// The number is shown even when the name is known: 19 gives "the patient table (table 19)", 5
// gives just "table 5". The result starts in lower case to fit inside a sentence; callers that
// begin with it use Capitalised.
std::string TableText(long tableNo) {
    const std::string number = "table " + std::to_string(tableNo);
    const char* name = TableNameOfKey(tableNo);
    return name != nullptr ? std::string("the ") + name + " table (" + number + ")" : number;
}

// What the values mean depends on the number: mostly an error and a file, but a table number for
// the two messages about a table opened already or with a warning. Some texts use only value1 or
// neither, and the unused values are dropped silently.
std::string MessageText(int number, long value1, long value2) {
    if (number >= QLM_MSG_OPEN_FIRST && number <= QLM_MSG_OPEN_LAST) {
        return std::string("The ") + TableOfMessage(number - QLM_MSG_OPEN_FIRST) +
               " table could not be opened." + Numbers(value1, value2);
    }
    // Subtracting this range's own first number brings the offset back to 0, so the close message
    // of a table finds the same entry as its open message.
    if (number >= QLM_MSG_CLOSE_FIRST && number <= QLM_MSG_CLOSE_LAST) {
        return std::string("The ") + TableOfMessage(number - QLM_MSG_CLOSE_FIRST) +
               " table could not be closed." + Numbers(value1, value2);
    }
    switch (number) {
        case QLM_MSG_SIGNON_REFUSED:
            return "Sign-on refused: the user name or password is wrong, or the user may not "
                   "run this utility.";
        case QLM_MSG_RESOURCE_READ:
            return "The provider and staff list could not be read.\n(error " +
                   std::to_string(value1) + ")";
        case QLM_MSG_DEFINITION_READ:
            return "The definitions could not be read.\n(error " + std::to_string(value1) + ")";
        case QLM_MSG_NO_MEMORY:
            return "There is not enough memory to go on.";
        case QLM_MSG_DATABASE_CLOSE:
            return "The database could not be closed." + Numbers(value1, value2);
        case QLM_MSG_DATE_REQUIRED:
            return "Please enter a date.";
        case QLM_MSG_DATE_INVALID:
            return "This is not a valid date. Please enter it as MM/DD/YYYY.";
        case QLM_MSG_TABLE_OPEN_ALREADY:
            // With value1 = 19 this reads "The patient table (table 19) is open already."
            return Capitalised(TableText(value1)) + " is open already.";
        case QLM_MSG_TABLE_OPEN_CARRY_ON:
            return Capitalised(TableText(value1)) +
                   " was opened with a warning; the program carries on.";
        case QLM_MSG_RANGE_ORDER:
            return "The first value of the range must not be greater than the last.";
        // An unknown number still gives a text that shows all that was passed, such as "Message 9
        // (1, 2)", so the caller never has an empty box to show.
        default:
            return "Message " + std::to_string(number) + " (" + std::to_string(value1) + ", " +
                   std::to_string(value2) + ")";
    }
}

// A kind without a case of its own gets the plain caption instead of failing.
std::string MessageCaption(int kind) {
    switch (kind) {
        case QLM_KIND_RANGE:
            return "Range Error";
        case QLM_KIND_ERROR:
            return "Corvane Error";
        default:
            return "Corvane";
    }
}

}  // namespace corvane
