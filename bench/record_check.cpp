// kazane_record_check: whether a collection's recorded line holds as a mate of its recorded
// length under the composers' convention, with proofs only. One line per problem.
//
//   kazane_record_check [--loose] PROBLEMS_TSV NODES ROOT_NODES REFERENCE_PLIES [SET/ID ...]
//
// PROBLEMS_TSV: set, id, SFEN, recorded plies, recorded line in USI, tab-separated (the
// corpus's problems.tsv). Without SET/ID every row is checked.
//
// The recorded moves are replayed; then, from its last defender move back to its first, the
// defender's position before each is asked (convention search, NODES nodes) whether the
// attacker mates within the plies the record leaves. The first position found not mated is the
// latest place the record fails, a decided answer: the replies there that hold out are named,
// each asked on its own, an interposition with its capture allowed at the full length the record
// leaves. With at most REFERENCE_PLIES left the failing position is also given to the exhaustive
// reference under three readings: the one the search takes, the loose one (an interposition
// futile whenever its capture still mates within the plies asked for) and plain rules. Last, the
// diagram itself is asked whether it mates within the recorded length (ROOT_NODES nodes), and
// the reference too when the record has at most REFERENCE_PLIES.
// NODES 0 asks the diagram only. --loose: the searches take the loose reading; a length that has
// no mate under it has none under kazane's reading nor plain rules either, as each of those
// finds fewer interpositions futile.
//
// Words of a line: "holds" (every position along the record asked is mated in time and the end
// is a mate), "fails at ply K by MOVES (kinds) [reference: ...]", "not settled" (no position was
// decided not mated, some ran out of nodes), then "root: no mate within N" (proven), "root: mate
// within N", or "root: not settled".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/mate/convention_reference.h"
#include "board/shogi.h"
#include "board/usi_move.h"
#include "mate/convention_check.h"
#include "mate/convention_search.h"
#include "mate/interposition.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "problem/sfen.h"

namespace {

MateSolver plain;
ConventionSearch search;

// TSUMI, FUTSUMI or 0 (the nodes ran out).
int Ask(Board& b, int attacker, bool attackerToMove, int interposed, int bound, uint64_t nodes) {
    MateSolverNewSolve(plain);
    ConventionNewSolve(search);
    MateLimits limits;
    limits.maxNodes = nodes;
    ConventionCount count;
    int plies = 0;
    return ConventionWithin(search, plain, b, attacker, attackerToMove, interposed, bound, limits,
                            &plies, &count);
}

const char* KindOf(Te reply) {
    if (PieceKindOf(reply.piece()) == OU) return "king move";
    return reply.capture() != 0 ? "capture" : "interposition";
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(by, start);
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The reference's word for a defender's position: mated within `bound` plies or not.
const char* ReferenceWord(const Board& b, int attacker, int bound, bool plainRules, bool loose) {
    ConventionReference reference(attacker, plainRules, loose);
    return reference.Defender(b, bound) == ConventionReference::kNone ? "no mate" : "mate";
}

void Check(const std::string& name, const std::string& sfen, int length,
           const std::vector<std::string>& moves, uint64_t nodes, uint64_t rootNodes,
           int referencePlies) {
    unsigned char cells[81];
    int hands[24];
    char reason[SFEN_REASON_SIZE];
    const int side = ReadSfen(sfen.c_str(), cells, hands, reason);
    if (side < 0) {
        printf("%s\tposition refused: %s\n", name.c_str(), reason);
        return;
    }
    const int attacker = side;
    Board start(cells, hands);
    std::vector<Board> before;  // the position before each ply
    std::vector<Te> line;
    Board b = start;
    int mover = attacker;
    for (size_t i = 0; i < moves.size(); ++i) {
        Te te(0);
        if (!UsiToTe(b, mover, moves[i].c_str(), &te)) {
            printf("%s\trecorded move %zu %s is no legal move\n", name.c_str(), i + 1,
                   moves[i].c_str());
            return;
        }
        before.push_back(b);
        line.push_back(te);
        b.Move(mover, te);
        mover ^= GOTE;
    }
    std::string verdict;
    if (nodes == 0) {
        verdict = "record not asked";
    } else if (int(moves.size()) != length) {
        verdict = "the line has " + std::to_string(moves.size()) + " plies";
    } else if (!MatedUnderConvention(b, attacker)) {
        verdict = "the line's end is no mate";
    } else {
        bool undecided = false;
        for (int ply = length - 1; ply >= 2 && verdict.empty(); ply -= 2) {
            Board node = before[ply - 1];
            const int left = length - ply + 1;
            const int r = Ask(node, attacker, false, 0, left, nodes);
            if (r == TSUMI) continue;
            if (r != FUTSUMI) {
                undecided = true;
                continue;
            }
            verdict = "fails at ply " + std::to_string(ply) + " by";
            Te replies[MAX_MOVES];
            const int n = node.GenMoves(attacker ^ GOTE, replies);
            int named = 0;
            for (int j = 0; j < n; ++j) {
                Board after = node;
                after.Move(attacker ^ GOTE, replies[j]);
                const int interposed = IsInterposition(replies[j]) ? replies[j].to() : 0;
                if (Ask(after, attacker, true, interposed, left - 1, nodes) != FUTSUMI) continue;
                char usi[16];
                TeToUsi(replies[j], usi, sizeof(usi));
                verdict += std::string(named++ ? ", " : " ") + usi + " (" + KindOf(replies[j]) +
                           (replies[j].value == line[ply - 1].value ? ", recorded" : "") + ")";
            }
            if (named == 0) verdict += " replies none of which fails alone";
            if (left <= referencePlies) {
                verdict += std::string(" [reference within ") + std::to_string(left) +
                           ": as built " + ReferenceWord(node, attacker, left, false, false) +
                           ", loose " + ReferenceWord(node, attacker, left, false, true) +
                           ", plain " + ReferenceWord(node, attacker, left, true, false) + "]";
            }
        }
        if (verdict.empty()) verdict = undecided ? "not settled" : "holds";
    }
    Board root = start;
    const int r = Ask(root, attacker, true, 0, length, rootNodes);
    std::string reference;
    if (length <= referencePlies) {
        const auto word = [&](bool plainRules, bool looseReading) {
            ConventionReference exhaustive(attacker, plainRules, looseReading);
            return exhaustive.Attacker(start, length) == ConventionReference::kNone ? "no mate"
                                                                                   : "mate";
        };
        reference = std::string(" [reference: as built ") + word(false, false) + ", loose " +
                    word(false, true) + ", plain " + word(true, false) + "]";
    }
    printf("%s\trecorded %d\t%s\troot: %s%s\n", name.c_str(), length, verdict.c_str(),
           r == FUTSUMI ? "no mate within the recorded length"
           : r == TSUMI ? "mate within the recorded length"
                        : "not settled",
           reference.c_str());
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool loose = argc > 1 && strcmp(argv[1], "--loose") == 0;
    if (loose) --argc, ++argv;
    if (argc < 5) {
        fprintf(stderr,
                "usage: kazane_record_check [--loose] PROBLEMS_TSV NODES ROOT_NODES "
                "REFERENCE_PLIES [SET/ID ...]\n");
        return 2;
    }
    FillPieceKey();
    FILE* f = fopen(argv[1], "rb");
    if (f == nullptr) {
        fprintf(stderr, "kazane_record_check: cannot read %s\n", argv[1]);
        return 2;
    }
    const uint64_t nodes = strtoull(argv[2], nullptr, 10);
    const uint64_t rootNodes = strtoull(argv[3], nullptr, 10);
    const int referencePlies = atoi(argv[4]);
    if (!MateSolverResize(plain, 256) || !ConventionSearchResize(search, 512)) {
        fprintf(stderr, "kazane_record_check: cannot allocate the tables\n");
        return 2;
    }
    search.looseReading = loose;
    std::string text;
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), f) != nullptr) text += buffer;
    fclose(f);
    int status = 0;
    for (const std::string& row : Split(text, '\n')) {
        const std::vector<std::string> fields = Split(row, '\t');
        if (fields.size() < 5) continue;
        const std::string name = fields[0] + "/" + fields[1];
        bool wanted = argc == 5;
        for (int i = 5; i < argc && !wanted; ++i) wanted = name == argv[i];
        if (!wanted) continue;
        std::vector<std::string> moves;
        for (const std::string& m : Split(fields[4], ' '))
            if (!m.empty()) moves.push_back(m);
        const int length = atoi(fields[3].c_str());
        if (length <= 0) {
            printf("%s\tno recorded length\n", name.c_str());
            status = 1;
            continue;
        }
        Check(name, fields[2], length, moves, nodes, rootNodes, referencePlies);
    }
    return status;
}
