// undo ID: takes one game of the ledger back from its stats file.
#include <charconv>
#include <iostream>

#include "cli/cli.h"
#include "maintenance/ledger_commands.h"

namespace sk::cli {

// Only the number of arguments is checked here; whether the game exists and has a stats file is
// left to UndoGame.
int RunUndo(const Context& ctx) {
    if (ctx.args.size() != 1) throw UsageError("undo takes one game id");
    const std::string& text = ctx.args[0];
    std::int64_t id = 0;
    // from_chars takes base-10 digits only, so a leading '+' or space fails and trailing text such
    // as "12x" leaves end short of the string's end; a value past int64 gives an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc{} || end != text.data() + text.size() || id < 1)
        throw UsageError("a game id is a number, 1 or more, not '" + text + "'");

    const UndoResult r = UndoGame(ctx.dir, id);
    std::cout << "took game " << id << " (" << r.type << ") back from " << r.takenBack.size()
              << (r.takenBack.size() == 1 ? " player" : " players") << "\n";
    // ShowName escapes control bytes in each name before it reaches the terminal.
    for (const std::string& name : r.passedOver)
        std::cout << "passed over " << ShowName(name) << ": deleted, pruned or removed since\n";
    return 0;
}

} // namespace sk::cli
