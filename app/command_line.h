#pragma once
// Reading options out of the command line. The command line is searched as
// one string, so an option may stand anywhere; values follow the option text.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

bool HasOption(const std::string& commandLine, const std::string& option);

// "options=k=v&k2=v2": pairs separated by "&" (by a blank when no "&"
// follows); reading stops at the end, at a blank in key position, or when no
// "=" is left.
std::vector<std::pair<std::string, std::string>> ParseOptionsList(const std::string& commandLine);

// "-wd=" folder: a value in double quotes runs to the next double quote,
// otherwise to the next blank.
std::optional<std::string> ParseWorkingDirectory(const std::string& commandLine);

// "--cheat" code: after the option and one separator, up to the next blank.
std::optional<std::string> ParseCheatCode(const std::string& commandLine);

// "-wnd=" host window as a hex number (0 when it does not read as one).
std::optional<uint64_t> ParseHostWindow(const std::string& commandLine);

// "-host=" program for opening URLs while embedded.
std::optional<std::string> ParseHostProgram(const std::string& commandLine);

// Joins argv[1..] with blanks into one command line; arguments holding blanks
// are put in double quotes.
std::string JoinCommandLine(int argc, char** argv);
