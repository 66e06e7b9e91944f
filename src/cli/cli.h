// skirmora-stats-cli: the headless front end. One file per command; each reads its
// arguments, calls the core and prints the result.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sk::cli {

// A command line that does not fit the usage: exit status 2 with the usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Context {
    std::filesystem::path dir = ".";  // the game directory, -C DIR
    std::vector<std::string> args;    // the command's own arguments
};

// A game type argument, exactly "Adversarial" or "Cooperative"; a usage error otherwise.
std::string GameTypeArg(const std::string& arg);
// The arguments "TYPE [flag]" in either order, as `command` takes them.
struct TypeAndFlag {
    std::string type;
    bool flag = false;
};
TypeAndFlag GameTypeAndFlag(const std::string& command, const std::vector<std::string>& args, const std::string& flag);
// A name for a terminal: its bytes as Latin-1 characters in UTF-8, control characters
// written as \xNN. JSON takes Latin1ToUtf8 and escapes them its own way.
std::string ShowName(const std::string& bytes);
// The characters a terminal shows for a UTF-8 text.
std::size_t ShownWidth(const std::string& utf8);
std::string JsonString(const std::string& utf8);

int RunPoll(const Context& ctx);
int RunList(const Context& ctx);
int RunRecord(const Context& ctx);
int RunRank(const Context& ctx);
int RunExport(const Context& ctx);
int RunDelete(const Context& ctx);
int RunPrune(const Context& ctx);
int RunRemove(const Context& ctx);
int RunHistory(const Context& ctx);
int RunUndo(const Context& ctx);
int RunVerify(const Context& ctx);
int RunRebuild(const Context& ctx);

} // namespace sk::cli
