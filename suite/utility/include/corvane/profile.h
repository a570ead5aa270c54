// The suite's profile settings (INI files in the suite's folder), for callers that need
// more than QLM_GetProfileInt / QLM_GetProfileString.
//
// Syntax: "[section]" lines, "key=value" lines, ';' or '#' comment lines; section and key
// names compare without regard to case; blanks around names and values are trimmed; junk
// lines are skipped. The first occurrence of a key in a section wins. Files are read afresh
// on every call (settings are read rarely, and a change takes effect at once).
//
// Keys the suite reads:
//   [GENERAL]  ExePath, def_prov, DataPath, ExportPath, Spreadsheet, WordProcessor,
//              UpdatePending (1 = stop: an update must be installed first)
//   [QLCTREEM] RETRY, PAUSE
//   [SIGNON]   HashCost (min | interactive | moderate | sensitive; default interactive),
//              FailDelayMs (default 1000), FailDelayMaxMs (default 30000)
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The value of key in section of the profile text that in reads; nullopt when it has no
// such key.
std::optional<std::string> ProfileValueIn(std::istream& in, const std::string& section,
                                          const std::string& key);

// The value of key in section of the profile file at path; nullopt when the file cannot be
// read, is not trusted (see ProfileRefusal) or has no such key. refusal, when given, gets
// why the file is not trusted, one line; empty when it is (or is missing).
std::optional<std::string> ProfileValueFrom(const std::string& path, const std::string& section,
                                            const std::string& key,
                                            std::string* refusal = nullptr);

// Why the suite's profile cannot be trusted, as a sentence that names it; nullopt when it
// can, or is missing. Trusted: a regular file of the user or of root (not a link, a FIFO or a
// device), which group and others may not write, of at most 64 KiB.
std::optional<std::string> ProfileRefusal();

// The same in the suite's profile (ProfilePath()).
std::optional<std::string> ProfileValue(const std::string& section, const std::string& key);

// The value as a whole decimal number (optional sign, blanks around it allowed) in the
// suite's profile; defaultValue when missing, not a number, or outside 32 bits.
long ProfileInt(const std::string& section, const std::string& key, long defaultValue);

// The program that stands for the spreadsheet (excel.exe) or the word processor
// (winword.exe): [GENERAL] Spreadsheet / WordProcessor, split as a command line; otherwise
// localc / lowriter when on PATH, else libreoffice --calc / --writer when on PATH. The
// program and its first arguments; empty when none is configured or found, or the setting
// has an unbalanced quote.
std::vector<std::string> SpreadsheetCommand();
std::vector<std::string> WordProcessorCommand();

}  // namespace corvane
