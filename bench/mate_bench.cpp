// kazane_mate_bench: the -D6 solver on a list of problem files under a node budget, one line
// per problem (name, result, plies, nodes, milliseconds, table sweeps) and a total. A file
// whose name ends in .sfen holds one position per line, each a problem named <file>:<line>. Node
// budgets make runs comparable on a busy machine, where wall-clock limits are not.
//
//   kazane_mate_bench <node budget per problem> <table MiB> [-S] [-T threads] <problem file>...
//
// -S also searches for the shortest mate; the line then gives the mate's plies, whether they
// are proven shortest, and the nodes and milliseconds of the whole solve after the first
// proof's.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/shogi.h"
#include "mate/line_check.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "problem/reader.h"
#include "problem/sfen.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: kazane_mate_bench <nodes> <MiB> <problem file>...\n");
        return 2;
    }
    FillPieceKey();
    const uint64_t budget = strtoull(argv[1], nullptr, 10);
    static MateSolver solver;
    if (!MateSolverResize(solver, strtoull(argv[2], nullptr, 10))) {
        fprintf(stderr, "kazane_mate_bench: cannot allocate the table\n");
        return 2;
    }
    static MateOutcome outcome;
    int solved = 0, problems = 0;
    uint64_t nodes = 0, allNodes = 0;
    long ms = 0, allMs = 0;
    int first = 3;
    const bool shortest = argc > first && strcmp(argv[first], "-S") == 0;
    if (shortest) ++first;
    if (argc > first + 1 && strcmp(argv[first], "-T") == 0) {
        if (!MateSolverSetThreads(solver, atoi(argv[first + 1]))) {
            fprintf(stderr, "kazane_mate_bench: cannot start %s threads\n", argv[first + 1]);
            return 2;
        }
        first += 2;
    }
    auto solve = [&](const char* name, const unsigned char* cells, const int* hands, int side) {
        Board board(cells, hands);
        MateLimits limits;
        limits.maxNodes = budget;
        limits.shortest = shortest;
        SolveMate(solver, board, side, limits, nullptr, nullptr, &outcome);
        ++problems;
        const char* verdict = outcome.result == TSUMI     ? "mate"
                              : outcome.result == FUTSUMI ? "nomate"
                                                          : "unknown";
        if (outcome.result == TSUMI) {
            ++solved;
            nodes += outcome.firstProofNodes;
            ms += outcome.firstProofMs;
            allNodes += outcome.nodes;
            allMs += outcome.elapsedMs;
        }
        // A mate's line is replayed with the reference generators, as kazane does before it
        // prints one.
        if (outcome.result == TSUMI &&
            !CheckMateLine(Board(cells, hands), side, outcome.line, outcome.length, nullptr, 0))
            verdict = "mate-with-a-bad-line";
        printf("%s\t%s\t%d\t%llu\t%ld\t%llu", name, verdict, outcome.length,
               (unsigned long long)outcome.firstProofNodes, outcome.firstProofMs,
               (unsigned long long)solver.table.Collections());
        if (shortest)
            printf("\t%s\t%llu\t%ld", outcome.provenShortest ? "shortest" : "found",
                   (unsigned long long)outcome.nodes, outcome.elapsedMs);
        printf("\n");
        fflush(stdout);
    };
    for (int i = first; i < argc; ++i) {
        FILE* f = fopen(argv[i], "r");
        if (f == nullptr) continue;
        unsigned char cells[81];
        int hands[24];
        const size_t length = strlen(argv[i]);
        if (length > 5 && strcmp(argv[i] + length - 5, ".sfen") == 0) {
            char line[1024], reason[SFEN_REASON_SIZE], name[1100];
            for (int number = 1; fgets(line, sizeof(line), f) != nullptr; ++number) {
                line[strcspn(line, "\r\n")] = 0;
                if (IsSfenBlankLine(line)) continue;
                const int side = ReadSfen(line, cells, hands, reason);
                if (side < 0) continue;
                snprintf(name, sizeof(name), "%s:%d", argv[i], number);
                solve(name, cells, hands, side);
            }
            fclose(f);
            continue;
        }
        const int side = ReadProblem(f, cells, hands);
        fclose(f);
        if (side < 0) continue;
        solve(argv[i], cells, hands, side);
    }
    printf("total\t%d/%d solved\t%llu nodes\t%ld ms on the solved", solved, problems,
           (unsigned long long)nodes, ms);
    if (shortest)
        printf("\twith the shortest mate: %llu nodes\t%ld ms", (unsigned long long)allNodes, allMs);
    printf("\n");
    return 0;
}
