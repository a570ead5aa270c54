// Sign-on of the batch tool: the user's password, read without echo from a terminal or as
// the first line of standard input, checked for the right to run the suite's utilities.
#pragma once

#include <string>

// Reads the password for user: from the terminal without echo (prompting on stderr) when
// standard input is one, else the first line of standard input without its line end.
// Returns false when nothing could be read.
bool ReadPassword(const std::string& user, std::string* password);

// Checks user and password for right 171 and, when granted, notes the user as signed on.
// Returns true when granted; otherwise tells why on stderr.
bool SignOnBatchUser(const std::string& user, const std::string& password);
