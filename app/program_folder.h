// Whether the suite's program folder (ExePath) may supply code to load: a full path to a
// folder of this user or of root that no one else may write.
#pragma once

#include <string>

// Why folder may not supply a library, one line; empty when it may. A folder that does not
// exist is not refused here: loading from it fails and is reported as such.
std::string ProgramFolderRefusal(const std::string& folder);
