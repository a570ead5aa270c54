// A server that did not answer within the limit: a backend notes why, and from then on the
// XRB calls' storage failures answer XRB_NO_ANSWER, with the reason for
// XRB_GetLastReasonText, so that the program can say which server stopped answering.
#ifndef QLMDB_SERVER_SILENCE_H
#define QLMDB_SERVER_SILENCE_H

#include <string>

namespace qlmdb::internal {

void NoteNoAnswer(const std::string& why);
// Whether a server of this process has not answered; its reason ("" when none).
bool ServerSilent();
std::string NoAnswerReason();
// Forgets it: a new database is being made ready.
void ForgetNoAnswer();

}  // namespace qlmdb::internal

#endif
