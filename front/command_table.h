// The commands of the command line and of the line protocol: one table
// (command_table.cpp) gives each word its arguments, its usage, where it runs,
// whether it meets the permission gate, and how its words become a typed
// request. Dispatch, the usage line and --help are read from it.
#pragma once

#include <span>
#include <string>

#include "front/commands.h"
#include "front/failure.h"
#include "front/requests.h"

namespace front {

// A command's words after the command word, as the command line or a request
// line gives them.
using Arguments = std::span<char* const>;

// Which front end reads the words.
enum class Mode { one_shot, serve };

// Runs a command given as words (the command word, then its arguments), as the
// mode reads them. Every word that is not an ungated command of the mode,
// unknown words included, meets the gate before anything else is looked at.
Outcome run_words(Arguments words, Mode mode, PermissionGate& gate);

// What the program prints without a command word: the words of one-shot mode and serve.
std::string short_usage();

// One line of --help: the word and its synopsis, then its summary in a column of their own.
std::string help_line(const std::string& words, const char* summary);
// The commands' part of --help: those of both modes, then those of serve mode only.
std::string commands_help();

}  // namespace front
