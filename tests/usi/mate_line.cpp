/*
 * Replays lines of USI moves from SFEN positions and judges whether they end in mate, in two ways.
 * One plays a line on the engine's own Board and stops at the first broken rule; the other passes
 * a batch of lines to a node script through a temporary file and returns its output lines. The
 * out-string is written only on failure, so a caller's old text stays in it otherwise.
 */
#include "mate_line.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "board/shogi.h"
#include "board/usi_move.h"
#include "sfen.h"

bool LineMates(const std::string& sfen, const std::vector<std::string>& moves, std::string* why,
               bool dropsLeft) {
    unsigned char cells[81];
    int hands[24];
    int side;
    if (!SfenToDiagram(sfen.c_str(), cells, hands, &side)) {
        *why = "bad sfen";
        return false;
    }
    Board board(cells, hands);
    const int attacker = side;
    for (size_t i = 0; i < moves.size(); ++i) {
        Te te;
        if (!UsiToTe(board, side, moves[i].c_str(), &te)) {
            *why = "ply " + std::to_string(i + 1) + " " + moves[i] + " is not legal";
            return false;
        }
        board.Move(side, te);
        side ^= GOTE;
        // After the flip, side is the one to reply, so this tests only the attacker's moves: plies
        // 1, 3, 5 and so on.
        if (side != attacker && !board.InCheck(side)) {
            *why = "ply " + std::to_string(i + 1) + " " + moves[i] + " is not a check";
            return false;
        }
    }
    Te replies[MAX_MOVES];
    // An empty line or one with an even number of plies leaves the attacker to move and fails
    // here.
    if (side == attacker || !board.InCheck(side)) {
        *why = "the line does not end with a check";
        return false;
    }
    const int count = board.GenMoves(side, replies);
    for (int i = 0; i < count; ++i) {
        // With dropsLeft every legal drop is let through, futile or not; one king move or capture
        // still refutes the mate.
        if (!dropsLeft || !replies[i].IsDrop()) {
            *why = "the line ends without mate";
            return false;
        }
    }
    return true;
}

std::vector<std::string> ShogiopsVerdicts(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& lines,
    std::string* missing) {
    char path[] = "/tmp/kazane-usi-lines-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        *missing = "no temporary file";
        return {};
    }
    // Only the unique name is needed; the stream below opens the file again by path.
    close(fd);
    {
        // The inner scope closes and so flushes the stream before node reads the file.
        std::ofstream out(path);
        for (const auto& line : lines) {
            out << line.first << '\t';
            for (size_t i = 0; i < line.second.size(); ++i) out << (i ? " " : "") << line.second[i];
            out << '\n';
        }
    }
    const std::string command = std::string("cd '") + KAZANE_TEST_TOOLS +
                                "' && node usi_line_check.mjs '" + path + "' 2>&1";
    std::vector<std::string> verdicts;
    std::string text;
    if (FILE* node = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), node)) > 0) text.append(buffer, n);
        const int status = pclose(node);
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) verdicts.push_back(line);
        // 127: the shell found no node; 77: the script found no packages. Anything else that
        // went wrong shows as verdicts that are not "mate".
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == 127 || code == 77) {
            *missing = code == 127 ? "node is not installed" : text;
            verdicts.clear();
        } else if (code != 0) {
            // The extra line makes the count differ from that of the input, which callers can
            // test.
            verdicts.push_back("error:node ended with status " + std::to_string(code));
        }
    } else {
        *missing = "node could not be started";
    }
    unlink(path);
    return verdicts;
}
