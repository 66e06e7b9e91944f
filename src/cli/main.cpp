// Entry point of skirmora-stats-cli: global options, the command table, error reporting.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <string_view>

#include "cli/cli.h"
#include "store/error.h"
#include "store/process_setup.h"

namespace {

using sk::cli::Context;

// Pairs a command name with the function that runs it; main looks the name up in kCommands by
// exact match.
struct Command {
    std::string_view name;
    int (*run)(const Context&);
};

// Every command of the headless front end; one source file each.
constexpr Command kCommands[] = {
    {"poll", sk::cli::RunPoll},
    {"list", sk::cli::RunList},
    {"record", sk::cli::RunRecord},
    {"rank", sk::cli::RunRank},
    {"export", sk::cli::RunExport},
    {"delete", sk::cli::RunDelete},
    {"prune", sk::cli::RunPrune},
    {"remove", sk::cli::RunRemove},
    {"history", sk::cli::RunHistory},
    {"undo", sk::cli::RunUndo},
    {"verify", sk::cli::RunVerify},
    {"rebuild", sk::cli::RunRebuild},
};

// Printed on stdout, with status 0, when help is asked for, and on stderr, with status 2, after
// any problem with the command line.
constexpr const char* kUsage =
    "usage: skirmora-stats-cli [-C DIR] COMMAND [ARGS]\n"
    "\n"
    "Works on the stats files of a game directory (default: the current directory).\n"
    "Game types are \"Adversarial\" and \"Cooperative\", exactly.\n"
    "\n"
    "commands:\n"
    "  poll                      read RSResults0.log once and merge it into its stats file\n"
    "  list TYPE [--json]        the players of TYPE in alphabetical order, with totals\n"
    "  record                    poll until SIGINT or SIGTERM, then poll once more\n"
    "  rank TYPE [--json]        rewrite the stats file of TYPE in ranking order and show the ranking\n"
    "  export TYPE FILE [--comment TEXT]\n"
    "                            rank TYPE and write the HTML stats page FILE (taken from DIR)\n"
    "  delete TYPE NAME          delete every record of the player NAME\n"
    "  prune TYPE --games N      delete the players with N or less games played\n"
    "  prune TYPE --skill N      delete the players with N or less skill points\n"
    "  remove TYPE [--yes]       delete the stats file of TYPE (asks first unless --yes)\n"
    "  history TYPE [--last N] [--player NAME] [--json]\n"
    "                            the games of TYPE in the ledger, newest first\n"
    "  undo ID                   take game ID back from its stats file\n"
    "  verify TYPE               compare the stats file of TYPE with the ledger (exit 1 when they differ)\n"
    "  rebuild TYPE              write the stats file of TYPE anew from the ledger\n"
    "\n"
    "options:\n"
    "  -C DIR                    work in DIR instead of the current directory\n"
    "  -h, --help                show this text\n"
    "  --version                 print the version\n";

// Every command works on a game folder that is there: a mistyped -C must not look like an
// empty folder (a recorder recording nothing, "Total Players: 0").
void RequireFolder(const std::filesystem::path& dir) {
    // stat follows symbolic links, so a link to a folder passes. A missing or unreadable path
    // fails with the system's reason, as a StatsError that main turns into status 1.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) throw sk::StatsError(dir.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw sk::StatsError(dir.string() + ": not a folder");
}

// Status 2 marks a command line that cannot be run, apart from status 1 for work that failed. A
// null problem prints the usage text alone.
int Usage(const char* problem) {
    if (problem) std::cerr << "skirmora-stats-cli: " << problem << "\n";
    std::cerr << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    sk::SetUpProcess();
    Context ctx;
    // Global options are read only before the command name: the first argument that is none of
    // them is taken as the command, so "-C /g poll" sets the folder and stops at "poll". A later
    // -C replaces an earlier one.
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "skirmora-stats-cli " SKIRMORA_VERSION "\n";
            return 0;
        }
        if (arg == "-C") {
            if (i + 1 >= argc) return Usage("-C needs a directory");
            ctx.dir = argv[++i];
            continue;
        }
        break;
    }
    if (i >= argc) return Usage("no command given");
    const std::string_view name = argv[i++];
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (c.name == name) command = &c;
    }
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // for the whole call to Usage.
    if (!command) return Usage(("unknown command '" + std::string(name) + "'").c_str());
    ctx.args.assign(argv + i, argv + argc);
    // A -h or --help anywhere after the command prints the help instead of running it, even where
    // it would be a value: "delete Adversarial -h" never deletes a player named -h.
    for (const std::string& a : ctx.args) {
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        }
    }
    // RequireFolder runs inside the try, so a bad -C folder is reported with status 1 like any
    // other failed work.
    try {
        RequireFolder(ctx.dir);
        return command->run(ctx);
    } catch (const sk::cli::UsageError& e) {
        return Usage(e.what());
    } catch (const sk::StatsError& e) {
        std::cerr << "skirmora-stats-cli: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "skirmora-stats-cli: " << e.what() << "\n";
        return 1;
    }
}
