// Sign-on of the batch tool: the user's password, read without echo from a terminal or as
// the first line of standard input, checked for the right to run the suite's utilities.
#pragma once

#include <string>

// Reads the password for user, from the terminal without echo (prompting on stderr) when
// standard input is one, else as the first line of standard input without its line end, and
// checks it for right 171; when granted, notes the user as signed on. The password lives in
// one buffer, wiped after the check; core dumps are off meanwhile, and a signal at the prompt
// restores the terminal's echo before it ends the process. Returns true when granted;
// otherwise tells why on stderr, after the wait that a failed check owes.
bool SignOnBatchUser(const std::string& user);
