// Making the engine ready and the layer's one engine session: start, end and the busy-retry
// settings that every session start reads from the suite's profile.
#pragma once

#include <cstdint>

// Runs the utility library's update check, names the data folder to the engine and starts
// the session. Returns 1 when the engine is ready and the session started, else 0. A missing
// database gives the database-not-found message (engine answer 2); any other refusal of the
// engine, and a session that does not start, a message with the engine's reason. A pending
// update stops it silently.
int16_t InitDatabase();

// Starts a new engine session, replacing (not ending) any earlier one, and loads the retry
// settings. Returns 0 when started, 12 when the engine gave no session, else the engine's
// last result.
int16_t DbStartSession();

// Reads RETRY and PAUSE of section QLCTREEM into dbLayer: the pause is capped at 200 ms and,
// with a positive pause, the retries so that one read waits at most about 2 s in all;
// without one, the retries at 2000 (as with a pause of 1 ms).
void LoadRetrySettings();

// Ends the session (status 0/0/0), or sets status 12/12/0 when there is none. The handle and
// set slots keep their values.
void DbEndSession();
