// Writes tests/data/nonmate/positions.tsv (no mate) and mates.tsv (mate, exact length):
// corpus problems changed by one piece, and small random problems, valued by the exhaustive
// mate reference. Disabled: it runs for some minutes on six threads. Regenerate with
//   mate_tests --gtest_also_run_disabled_tests --gtest_filter=NonmateData.*
// and check the files in. KAZANE_NONMATE_OUT names another directory; KAZANE_NONMATE_NODES,
// KAZANE_NONMATE_RANDOM, KAZANE_NONMATE_EVERY and KAZANE_NONMATE_CORPUS change the node
// limit (30000), the random problems (40000), keep every n-th change, or (0) leave the
// corpus out, for trying other settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/shogi.h"
#include "exhaustive_mate.h"
#include "problem/reader.h"
#include "corpus_tsv.h"
#include "sfen.h"

namespace {

const char KindLetter[8] = {0, 'P', 'L', 'N', 'S', 'G', 'B', 'R'};

struct Diagram {
    unsigned char cells[81];  // rank 1..9, file 9..1; +16 for gote
    int hands[24];            // 1..7 sente, 17..23 gote
    int side;                 // to move: the attacker
};

int Index(int file, int rank) {
    return (rank - 1) * 9 + (9 - file);
}

std::string SquareName(int file, int rank) {
    return std::string(1, char('0' + file)) + char('a' + rank - 1);
}

char Letter(int code) {
    const char c = KindLetter[code & 7];
    return (code & 16) ? char(c - 'A' + 'a') : c;
}

std::string ToSfen(const Diagram& d) {
    static const char* const kingLetter[2] = {"K", "k"};
    std::string s;
    for (int rank = 1; rank <= 9; ++rank) {
        if (rank > 1) s += '/';
        int empty = 0;
        for (int file = 9; file >= 1; --file) {
            const int code = d.cells[Index(file, rank)];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty) s += char('0' + empty);
            empty = 0;
            if ((code & 15) == OU) {
                s += kingLetter[(code & 16) ? 1 : 0];
                continue;
            }
            if (code & 8) s += '+';
            s += Letter(code);
        }
        if (empty) s += char('0' + empty);
    }
    s += d.side == GOTE ? " w " : " b ";
    std::string hand;
    static const int order[7] = {HI, KA, KI, GI, KE, KY, FU};
    for (int side : {0, 16})
        for (int kind : order) {
            const int n = d.hands[side + kind];
            if (n == 0) continue;
            if (n > 1) hand += std::to_string(n);
            hand += Letter(side + kind);
        }
    s += hand.empty() ? "-" : hand;
    s += " 1";
    return s;
}

// Pieces of every hand kind on the board and in both hands.
void CountPieces(const Diagram& d, int counts[8]) {
    for (int k = 0; k < 8; ++k) counts[k] = 0;
    for (int i = 0; i < 81; ++i)
        if (d.cells[i] != 0 && (d.cells[i] & 15) != OU) ++counts[d.cells[i] & 7];
    for (int k = 1; k <= 7; ++k) counts[k] += d.hands[k] + d.hands[16 + k];
}

// Rank counted from the far end for `side` (1 = its last rank).
int FarRank(int side, int rank) {
    return side == SENTE ? rank : 10 - rank;
}

// A legal problem: piece limits kept, the defender's king present and not in check, no two
// unpromoted pawns of a side on a file, no piece that could never move again.
bool Legal(const Diagram& d, Board* out) {
    int counts[8];
    CountPieces(d, counts);
    for (int k = 1; k <= 7; ++k)
        if (counts[k] > PieceCountLimit[k]) return false;
    int kings[2] = {0, 0};
    for (int file = 1; file <= 9; ++file) {
        int pawns[2] = {0, 0};
        for (int rank = 1; rank <= 9; ++rank) {
            const int code = d.cells[Index(file, rank)];
            if (code == 0) continue;
            const int owner = code & 16;
            const int far = FarRank(owner, rank);
            if ((code & 15) == OU) ++kings[owner ? 1 : 0];
            if ((code & 15) == FU && (++pawns[owner ? 1 : 0] > 1 || far == 1)) return false;
            if ((code & 15) == KY && far == 1) return false;
            if ((code & 15) == KE && far <= 2) return false;
        }
    }
    const int defender = d.side ^ GOTE;
    if (kings[defender ? 1 : 0] != 1 || kings[d.side ? 1 : 0] > 1) return false;
    *out = Board(d.cells, d.hands);
    return !out->InCheck(defender);
}

// A move in USI notation ("7g7f", "2b3c+", "G*5b").
std::string Usi(Te m) {
    auto square = [](int sq) { return SquareName(SquareFile(sq), SquareRank(sq)); };
    if (m.IsDrop()) return std::string(1, KindLetter[m.piece() & 7]) + "*" + square(m.to());
    return square(m.from()) + square(m.to()) + (m.promote() ? "+" : "");
}

std::string UsiList(const std::vector<Te>& moves) {
    std::string s;
    for (Te m : moves) s += (s.empty() ? "" : " ") + Usi(m);
    return s;
}

struct Candidate {
    std::string source, change;
    Diagram d;
};

struct Valued {
    Candidate c;
    OracleResult r;
    std::string sfen;
};

// Every one-piece change of the problem: an attacker piece off the board (or from the board
// to the defender's hand) or out of the hand, a defender piece into the hand, or onto an
// empty square within two of the king (new, or from the defender's hand).
void Changes(const std::string& source, const Diagram& base, std::vector<Candidate>* out) {
    const int attacker = base.side, defender = base.side ^ GOTE;
    int king = -1;
    for (int i = 0; i < 81; ++i)
        if (base.cells[i] == (defender | OU)) king = i;
    if (king < 0) return;
    const int kingFile = 9 - king % 9, kingRank = king / 9 + 1;
    for (int file = 1; file <= 9; ++file)
        for (int rank = 1; rank <= 9; ++rank) {
            const int code = base.cells[Index(file, rank)];
            if (code == 0 || (code & 16) != attacker || (code & 15) == OU) continue;
            Candidate c{
                source,
                "remove " + SquareName(file, rank) + " " + ((code & 8) ? "+" : "") + Letter(code),
                base};
            c.d.cells[Index(file, rank)] = 0;
            out->push_back(c);
            // The same piece given to the defender, as when every other piece is the
            // defender's.
            c.change = "give " + c.change.substr(7);
            ++c.d.hands[defender + (code & 7)];
            out->push_back(c);
        }
    for (int kind = FU; kind <= HI; ++kind) {
        if (base.hands[attacker + kind] > 0) {
            Candidate c{source, std::string("remove hand ") + Letter(attacker + kind), base};
            --c.d.hands[attacker + kind];
            out->push_back(c);
        }
        Candidate c{source, std::string("add hand ") + Letter(defender + kind), base};
        ++c.d.hands[defender + kind];
        out->push_back(c);
    }
    for (int file = std::max(1, kingFile - 2); file <= std::min(9, kingFile + 2); ++file)
        for (int rank = std::max(1, kingRank - 2); rank <= std::min(9, kingRank + 2); ++rank) {
            if (base.cells[Index(file, rank)] != 0) continue;
            for (int kind = FU; kind <= HI; ++kind) {
                Candidate c{source, "add " + SquareName(file, rank) + " " + Letter(defender + kind),
                            base};
                c.d.cells[Index(file, rank)] = uint8_t(defender + kind);
                out->push_back(c);
                // With every piece in play, one from the defender's hand instead.
                if (base.hands[defender + kind] == 0) continue;
                c.change = "place " + SquareName(file, rank) + " " + Letter(defender + kind);
                --c.d.hands[defender + kind];
                out->push_back(c);
            }
        }
}

// Small random problems: the defender's king in its three home ranks with a few of its
// pieces beside it, a few attacker pieces near, a piece or two in each hand. Fixed seed, so
// the file can be written again the same way.
void RandomPositions(int count, std::vector<Candidate>* out) {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state](int n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % uint64_t(n));
    };
    static const int defenderKinds[] = {FU, KY, KE, GI, KI, KI, GI};
    static const int attackerKinds[] = {FU, KY, KE, GI, KI, KA, HI, TO, NG, UM, RY, FU, GI, KI};
    static const int handKinds[] = {FU, FU, KY, KE, GI, KI, KA, HI};
    for (int n = 0; n < count; ++n) {
        Candidate c{"random/" + std::to_string(n), "random", Diagram{}};
        c.d.side = SENTE;
        const int kingFile = 1 + next(9), kingRank = 1 + next(3);
        c.d.cells[Index(kingFile, kingRank)] = GOTE | OU;
        auto place = [&](int code, int reach) {
            for (int tries = 0; tries < 20; ++tries) {
                const int file = kingFile - reach + next(2 * reach + 1);
                const int rank = kingRank - reach + next(2 * reach + 1);
                if (file < 1 || file > 9 || rank < 1 || rank > 9) continue;
                if (c.d.cells[Index(file, rank)] != 0) continue;
                c.d.cells[Index(file, rank)] = uint8_t(code);
                return;
            }
        };
        // Every other one sparse: a lone piece or two against a bare king roam the board
        // without mating, the larger graphs of the file.
        const int dense = n & 1;
        // Every fourth a bishop or rook and a pawn in hand as well: where a plain move can
        // be needed to keep a later pawn drop from being mate.
        if (n % 4 == 3) {
            place(next(2) ? KA : HI, 4);
            ++c.d.hands[FU];
        }
        for (int k = dense + next(4); k > 0; --k) place(GOTE | defenderKinds[next(7)], 1);
        for (int k = 1 + dense + next(3); k > 0; --k) place(attackerKinds[next(14)], 3);
        for (int k = dense + next(3 - dense); k > 0; --k) ++c.d.hands[handKinds[next(8)]];
        for (int k = next(3); k > 0; --k) ++c.d.hands[GOTE + handKinds[next(8)]];
        out->push_back(c);
    }
}

}  // namespace

TEST(NonmateData, DISABLED_Regenerate) {
    const char* env = getenv("KAZANE_NONMATE_OUT");
    const std::string dir = env ? env : std::string(KAZANE_TEST_DATA) + "/nonmate";
    const char* nodes = getenv("KAZANE_NONMATE_NODES");
    const int nodeLimit = nodes ? atoi(nodes) : 30000;

    std::vector<Candidate> candidates;
    // KAZANE_NONMATE_CORPUS=0 leaves the corpus changes out (to try the random ones alone).
    const char* corpus = getenv("KAZANE_NONMATE_CORPUS");
    for (const CorpusEntry& s :
         CorpusEntriesOf({"gts", "nshogi_mate01", "yo_jissen", "ya5m_mate03", "ya5m_mate05",
                      "ya5m_mate07", "ya5m_mate09", "ya5m_mate11", "musou", "zukou"},
                     99)) {
        if (corpus && atoi(corpus) == 0) break;
        Diagram d;
        FILE* f = fopen(
            (std::string(KAZANE_TEST_DATA) + "/corpus/" + s.set + "/" + s.id + ".mal").c_str(),
            "rb");
        ASSERT_NE(f, nullptr) << s.id;
        d.side = ReadProblem(f, d.cells, d.hands);
        fclose(f);
        ASSERT_GE(d.side, 0) << s.id;
        Changes(s.set + "/" + s.id, d, &candidates);
    }
    // Made by hand where a rule decides: the pawn-drop mate is the only mate.
    static const char* const crafted[] = {
        "7nk/7n1/9/7N1/9/9/9/9/9 b P 1",
        "3nkn3/3p1p3/4S4/9/9/9/9/9/9 b P 1",
    };
    for (size_t i = 0; i < sizeof(crafted) / sizeof(crafted[0]); ++i) {
        Candidate c{"crafted/" + std::to_string(i), "none", Diagram{}};
        ASSERT_TRUE(SfenToDiagram(crafted[i], c.d.cells, c.d.hands, &c.d.side)) << crafted[i];
        candidates.push_back(c);
    }
    const char* randomCount = getenv("KAZANE_NONMATE_RANDOM");
    RandomPositions(randomCount ? atoi(randomCount) : 40000, &candidates);
    // Legal ones only, with their boards built here: a bad diagram would end the process.
    std::vector<Candidate> legal;
    std::vector<Board> boards;
    // KAZANE_NONMATE_EVERY=n keeps every n-th change only (to try other limits quickly).
    const char* every = getenv("KAZANE_NONMATE_EVERY");
    const size_t step = every ? size_t(std::max(1, atoi(every))) : 1;
    for (size_t i = 0; i < candidates.size(); i += step) {
        const Candidate& c = candidates[i];
        Board b;
        if (!Legal(c.d, &b)) continue;
        legal.push_back(c);
        boards.push_back(b);
    }
    fprintf(stderr, "%zu changes, %zu legal\n", candidates.size(), legal.size());

    // Each value again under a changed rule, to mark where a rule decides: for a non-mate,
    // whether it would be mate if the pawn-drop mate were allowed; for a mate, whether its
    // graph up to the mate's length refuses a pawn-drop mate, and whether it still mates as
    // fast without plain pawn, bishop and rook checks.
    std::vector<std::string> notes(legal.size());
    std::vector<OracleResult> results(legal.size());
    std::vector<int> boundedNodes(legal.size(), 0);  // a mate's graph up to its length
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i; (i = next++) < legal.size();) {
            if (i % 500 == 0) fprintf(stderr, "%zu of %zu\n", i, legal.size());
            const Board& b = boards[i];
            const int side = legal[i].d.side;
            const OracleResult& r = results[i] = ExhaustiveMate(b, side, nodeLimit);
            std::string& n = notes[i];
            if (r.outcome == OracleOutcome::kNoMate) {
                if (r.pawnDropMatesLeftOut > 0) n = "pawn-drop-mate";
                OracleRules dropMate;
                dropMate.pawnDropMate = true;
                if (r.pawnDropMatesLeftOut > 0 &&
                    ExhaustiveMate(b, side, nodeLimit, -1, dropMate).outcome ==
                        OracleOutcome::kMate)
                    n += ",mate-if-pawn-drop-mate-allowed";
            } else if (r.outcome == OracleOutcome::kMate) {
                const OracleResult bounded = ExhaustiveMate(b, side, nodeLimit, r.plies);
                boundedNodes[i] = bounded.nodes;
                if (bounded.pawnDropMatesLeftOut > 0) n = "pawn-drop-mate";
                OracleRules noPlain;
                noPlain.plainChecks = false;
                // Proved: no mate of the full length without them.
                if (ExhaustiveMate(b, side, nodeLimit, r.plies, noPlain).noMateWithin >= r.plies)
                    n += n.empty() ? "plain-check" : ",plain-check";
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < 6; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();

    // A few of each kind per source problem, so that one problem does not fill the file;
    // first the ones where a rule decides.
    auto rank = [&](size_t i) {
        const std::string& n = notes[i];
        if (n.find("allowed") != std::string::npos || n.find("plain") != std::string::npos)
            return 0;
        return n.empty() ? 2 : 1;
    };
    std::vector<size_t> order(legal.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Then the larger graphs and longer mates: they ask more of a solver.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (results[a].plies != results[b].plies) return results[a].plies > results[b].plies;
        return results[a].nodes > results[b].nodes;
    });
    std::map<std::string, int> nonmatesOf, matesOf;
    std::vector<std::string> nonmateLines, mateLines;
    int inconsistent = 0, unknown = 0;
    for (size_t i : order) {
        const OracleResult& r = results[i];
        const Candidate& c = legal[i];
        inconsistent += r.inconsistencies != 0;
        if (r.inconsistencies != 0) continue;
        const int perSource = notes[i].empty() ? 2 : 4;
        // At most 150 of each kind from the corpus, the random and the crafted problems.
        const std::string group = c.source.substr(0, c.source.find('/'));
        const std::string origin =
            group == "random" || group == "crafted" ? "*" + group : std::string("*corpus");
        std::ostringstream line;
        line << c.source << '\t' << c.change << '\t' << ToSfen(c.d) << '\t';
        if (r.outcome == OracleOutcome::kNoMate) {
            // A root without a check (one node) or a check taken at once asks little.
            if (r.nodes < 3) continue;
            if (nonmatesOf[c.source] >= perSource || nonmatesOf[origin] >= 150) continue;
            ++nonmatesOf[origin];
            ++nonmatesOf[c.source];
            line << r.nodes << '\t' << notes[i];
            nonmateLines.push_back(line.str());
        } else if (r.outcome == OracleOutcome::kMate && r.plies >= 3) {
            if (matesOf[c.source] >= perSource || matesOf[origin] >= 150) continue;
            ++matesOf[origin];
            ++matesOf[c.source];
            line << r.plies << '\t' << UsiList(r.shortestFirstMoves) << '\t' << boundedNodes[i]
                 << '\t' << notes[i];
            mateLines.push_back(line.str());
        } else if (r.outcome == OracleOutcome::kUnknown) {
            ++unknown;
        }
    }
    std::sort(nonmateLines.begin(), nonmateLines.end());
    std::sort(mateLines.begin(), mateLines.end());
    std::ofstream nonmates(dir + "/positions.tsv"), mates(dir + "/mates.tsv");
    ASSERT_TRUE(nonmates && mates) << dir;
    nonmates << "# source\tchange\tsfen\tgraph nodes\tnotes\n";
    mates << "# source\tchange\tsfen\tmate plies\tshortest first moves\tgraph nodes up to "
             "the mate's length\tnotes\n";
    for (const std::string& l : nonmateLines) nonmates << l << '\n';
    for (const std::string& l : mateLines) mates << l << '\n';
    const int nNon = int(nonmateLines.size()), nMate = int(mateLines.size());
    printf("%d non-mates, %d mates written; %d unknown, %d inconsistent\n", nNon, nMate, unknown,
           inconsistent);
    EXPECT_EQ(inconsistent, 0);
}
