// A solve under the composers' convention: the length down from the plain proof, then the line.
#include "convention_solver.h"

#include <cstring>

#include "base/clock.h"
#include "interposition.h"
#include "mate.h"
#include "mate_table.h"

namespace {

// The shares of the time left that the plain solver's search for its shortest mate, the reading
// of its line, and then the search for shorter mates under the convention may take: the rest is
// kept for reading the line.
constexpr int PLAIN_SHARE_PERCENT = 30;
constexpr int PLAIN_LINE_SHARE_PERCENT = 30;
constexpr int DESCENT_SHARE_PERCENT = 80;
// The nodes a bound of the ascent from one ply may take before the descent takes over.
constexpr uint64_t ASCENT_STEP_NODES = 200000;
// The nodes a question of a loose reading may take (see ReadMode).
constexpr uint64_t LOOSE_QUESTION_NODES = 20000;

// One reading of lines or lengths, all on the same board.
struct Reader {
    ConventionSolver* solver;
    Board* board;
    int attacker;
    int defender;
    const MateLimits* limits;
    ConventionCount count;
    uint64_t nodes;
    uint64_t plainQuestions;
    Te scratch[MATE_LINE_MAX];  // the lines read to break a defender's tie
};

int Within(Reader& r, bool attackerToMove, int interposed, int bound, int* length = nullptr) {
    int plies = 0;
    ConventionCount count;
    const int result =
        ConventionWithin(*r.solver->search, *r.solver->plain, *r.board, r.attacker,
                         attackerToMove, interposed, bound, *r.limits, &plies, &count);
    r.nodes += count.nodes;
    r.plainQuestions += count.plainQuestions;
    r.count.stop = count.stop;
    if (length != nullptr) *length = plies;
    return result;
}

// Whether a check that captures the interposed piece of `reply`, just made on the board, mates
// within `plies` with the piece handed back. TSUMI, FUTSUMI, or 0 when a capture could not be
// decided.
int Futile(Reader& r, Te reply, int plies) {
    Board& board = *r.board;
    Te checks[MAX_MOVES];
    uint8_t pawnDropSeen = 0;
    const int n = board.MakeChecks(r.attacker, checks, &pawnDropSeen);
    int result = FUTSUMI;
    for (int i = 0; i < n && result != TSUMI; ++i) {
        const Te c = checks[i];
        if (c.to() != reply.to() || c.capture() == 0) continue;
        board.Move(r.attacker, c);
        HandCaptureBack(board, r.attacker, c);
        const int mated = Within(r, false, 0, plies);
        RetakeCapture(board, r.attacker, c);
        board.UndoMove(r.attacker, c);
        if (mated == TSUMI) result = TSUMI;
        else if (mated == 0) result = 0;
    }
    return result;
}

// Pieces in the attacker's hand.
int HandPieces(Mochigoma hand) {
    int pieces = 0;
    for (int kind = FU; kind <= HI; ++kind) pieces += HandCount(hand, kind);
    return pieces;
}

struct ReadMode;
bool ReadLine(Reader& r, bool attackerToMove, int plies, ReadMode mode, Te* line);

// Among the defender's longest replies `candidates` (n of them, n > 1) at a node with `left`
// plies: the one whose line, read on without breaking ties, leaves the attacker fewest pieces in
// hand at the mate, the earliest of equal ones. A reply whose line cannot be read counts last.
int FewestLeftOver(Reader& r, const Te* candidates, int n, int left, ReadMode mode);

// The attacker's move with `left` plies: the first check in generator order that mates within
// the plies left after it, asked first of what the searches already know, then within a budget
// of nodes, then within the limits. False when none is found.
bool AttackerStep(Reader& r, int left, Te* next) {
    Board& board = *r.board;
    Te checks[MAX_MOVES];
    uint8_t pawnDropSeen = 0;
    const int n = board.MakeChecks(r.attacker, checks, &pawnDropSeen);
    const MateLimits* full = r.limits;
    MateLimits pass = *full;
    const uint64_t budgets[3] = {1, LOOSE_QUESTION_NODES, full->maxNodes};
    bool found = false;
    for (int p = 0; p < 3 && !found; ++p) {
        pass.maxNodes = budgets[p];
        r.limits = &pass;
        for (int i = 0; i < n && !found; ++i) {
            board.Move(r.attacker, checks[i]);
            found = Within(r, false, 0, left - 1) == TSUMI;
            board.UndoMove(r.attacker, checks[i]);
            if (found) *next = checks[i];
        }
    }
    r.limits = full;
    return found;
}

// How a line is read. Exact: the length is proven, and the defender's move must be shown to hold
// out longest. Loose: it is not, and a reply not shown to be mated sooner, within a budget of
// nodes per question, counts as holding out longest.
struct ReadMode {
    bool exact;
    bool breakTies;
};

// The defender's move with `left` plies: among the replies that are no futile interposition,
// those not mated within left - 3 plies (the longest, as every reply is mated within left - 1),
// the first in generator order or, breaking ties, the one FewestLeftOver names. An interposition
// is futile when capturing it mates within as many plies as the longest reply that is no
// interposition allows (none: no ply); one that holds out longest needs its capture for the
// mate, so that only a longest reply of left or left - 2 plies can make it futile. False when a
// step cannot be decided or no reply holds out that long.
bool DefenderStep(Reader& r, int left, ReadMode mode, Te* next) {
    Board& board = *r.board;
    Te replies[MAX_MOVES];
    int verdict[MAX_MOVES];  // FUTSUMI: holds out longest; TSUMI: mated sooner; 0: undecided
    const int n = board.GenMoves(r.defender, replies);
    const MateLimits* full = r.limits;
    MateLimits budget = *full;
    budget.maxNodes = LOOSE_QUESTION_NODES;
    if (!mode.exact) r.limits = &budget;
    // Step 1. Each reply as a plain one: whether it holds out longest, and what the longest
    // reply without interposition allows: left plies, left - 2, or less (0: undecided).
    bool other = false;
    int allowsLeft = TSUMI, allowsTwoLess = TSUMI;
    for (int i = 0; i < n; ++i) {
        const Te m = replies[i];
        board.Move(r.defender, m);
        verdict[i] = left - 3 >= 1 ? Within(r, true, 0, left - 3) : FUTSUMI;
        if (!IsInterposition(m)) {
            other = true;
            if (verdict[i] != TSUMI) allowsLeft = allowsLeft == FUTSUMI ? FUTSUMI : verdict[i];
            if (allowsLeft != FUTSUMI && allowsTwoLess != FUTSUMI) {
                const int twoLess = left - 5 >= 1 ? Within(r, true, 0, left - 5) : FUTSUMI;
                if (twoLess != TSUMI) allowsTwoLess = twoLess == FUTSUMI ? FUTSUMI : 0;
            }
        }
        board.UndoMove(r.defender, m);
    }
    // Step 2. The interpositions that hold out longest, unless futile.
    for (int i = 0; i < n; ++i) {
        if (!IsInterposition(replies[i]) || verdict[i] == TSUMI) continue;
        int futile = FUTSUMI;
        board.Move(r.defender, replies[i]);
        if (!other) {
            if (left == 2) futile = Futile(r, replies[i], 0);
        } else if (allowsLeft == FUTSUMI) {
            futile = Futile(r, replies[i], left);
        } else if (allowsTwoLess == FUTSUMI) {
            futile = Futile(r, replies[i], left - 2);
        } else if (allowsLeft == 0 || allowsTwoLess == 0) {
            futile = 0;
        }
        board.UndoMove(r.defender, replies[i]);
        if (futile == TSUMI) verdict[i] = TSUMI;
        else if (futile == 0 && verdict[i] == FUTSUMI) verdict[i] = 0;
    }
    r.limits = full;
    Te longest[MAX_MOVES];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (verdict[i] == 0 && mode.exact) return false;
        if (verdict[i] != TSUMI) longest[count++] = replies[i];
    }
    if (count == 0) return false;
    *next = count > 1 && mode.breakTies ? longest[FewestLeftOver(r, longest, count, left, mode)]
                                        : longest[0];
    return true;
}

// The line of a mate of `plies` from the position on the board into line[]; the board is
// unchanged on return.
bool ReadLine(Reader& r, bool attackerToMove, int plies, ReadMode mode, Te* line) {
    Board& board = *r.board;
    bool orNode = attackerToMove;
    int ply = 0;
    bool ok = true;
    for (int left = plies; ok && left > 0; --left, ++ply) {
        Te next(0);
        ok = orNode ? AttackerStep(r, left, &next) : DefenderStep(r, left, mode, &next);
        if (!ok) break;
        line[ply] = next;
        board.Move(orNode ? r.attacker : r.defender, next);
        orNode = !orNode;
    }
    // The end: the defender to move, and mated once futile interpositions are not counted.
    if (ok) ok = !orNode && Within(r, false, 0, 0) == TSUMI;
    for (int i = ply - 1; i >= 0; --i) {
        orNode = !orNode;
        board.UndoMove(orNode ? r.attacker : r.defender, line[i]);
    }
    return ok && ply == plies;
}

int FewestLeftOver(Reader& r, const Te* candidates, int n, int left, ReadMode mode) {
    int best = 0, bestPieces = 1 << 20;
    for (int i = 0; i < n; ++i) {
        r.board->Move(r.defender, candidates[i]);
        int pieces = 1 << 19;
        if (ReadLine(r, true, left - 1, ReadMode{mode.exact, false}, r.scratch)) {
            for (int p = 0; p < left - 1; ++p)
                r.board->Move(p % 2 == 0 ? r.attacker : r.defender, r.scratch[p]);
            pieces = HandPieces(r.board->Hand(r.attacker));
            for (int p = left - 2; p >= 0; --p)
                r.board->UndoMove(p % 2 == 0 ? r.attacker : r.defender, r.scratch[p]);
        }
        r.board->UndoMove(r.defender, candidates[i]);
        if (pieces < bestPieces) bestPieces = pieces, best = i;
    }
    return best;
}

// The line in the first of the modes that reads it: a proven length with ties broken, then
// without, then loosely; a length not proven loosely, without breaking ties.
bool ReadLineOfLength(Reader& r, bool attackerToMove, int plies, bool exact, Te* line) {
    if (exact && (ReadLine(r, attackerToMove, plies, ReadMode{true, true}, line) ||
                  ReadLine(r, attackerToMove, plies, ReadMode{true, false}, line)))
        return true;
    return ReadLine(r, attackerToMove, plies, ReadMode{false, false}, line);
}

MateLimits Share(const MateLimits& limits, int percent) {
    MateLimits shared = limits;
    if (limits.deadline > 0) {
        const long now = MilliClock();
        if (limits.deadline > now) shared.deadline = now + (limits.deadline - now) * percent / 100;
    }
    return shared;
}

// The plain solver's shortest mate, down from its proof, each bound two plies below the best
// mate known, within `limits`: a mate under plain rules is one under the convention. *exact
// once no shorter plain mate exists.
int PlainDescent(Reader& r, const MateLimits& limits, bool* exact) {
    int best = 0;
    *exact = false;
    if (MateWithin(*r.solver->plain, *r.board, r.attacker, true, MATE_LINE_MAX, limits, &best) !=
        TSUMI)
        return 0;
    for (;;) {
        int plies = 0;
        const int shorter =
            best < 3 ? FUTSUMI
                     : MateWithin(*r.solver->plain, *r.board, r.attacker, true, best - 2, limits,
                                  &plies);
        if (shorter != TSUMI) {
            *exact = shorter == FUTSUMI;
            return best;
        }
        best = plies;
    }
}

// Under the convention, the length: up from one ply while each bound is settled within its
// step, then down from `best` (a mate known within so many plies), each bound two plies below
// the best mate known, until one holds no mate. *exact once no shorter mate exists.
int ConventionLength(Reader& r, const MateLimits& limits, int best, bool* exact) {
    *exact = false;
    MateLimits step = limits;
    step.maxNodes = ASCENT_STEP_NODES;
    r.limits = &step;
    bool stalled = false;
    for (int bound = 1; bound < best; bound += 2) {
        int plies = 0;
        const int found = Within(r, true, 0, bound, &plies);
        if (found == TSUMI) {
            *exact = true;
            r.limits = &limits;
            return plies;
        }
        if (found == 0) {
            stalled = true;
            break;
        }
    }
    r.limits = &limits;
    if (!stalled) *exact = true;
    while (!*exact) {
        const int bound = best - 2;
        if (bound < 1) {
            *exact = true;
            break;
        }
        int plies = 0;
        const int found = Within(r, true, 0, bound, &plies);
        if (found == TSUMI && plies <= bound) {
            best = plies;
            continue;
        }
        *exact = found == FUTSUMI;
        break;
    }
    return best;
}

}  // namespace

int SolveConvention(ConventionSolver& solver, Board& board, int side, const MateLimits& limits,
                    MateOutcome* plainOut, ConventionOutcome* out) {
    const long start = MilliClock();
    out->result = 0;
    out->stop = MateStop::kNone;
    out->length = 0;
    out->provenShortest = false;
    out->plainFirstLength = out->plainLength = 0;
    out->plainExact = false;
    out->nodes = out->plainQuestions = 0;
    out->elapsedMs = 0;

    // Step 1. The plain first proof: without a plain mate there is none under the convention (a
    // mate that skips futile interpositions is one where the attacker takes each and goes on).
    MateLimits first = limits;
    first.shortest = false;
    SolveMate(*solver.plain, board, side, first, nullptr, nullptr, plainOut);
    out->stop = plainOut->stop;
    out->plainFirstLength = plainOut->length;
    if (plainOut->result != TSUMI) {
        out->result = plainOut->result;
        out->elapsedMs = MilliClock() - start;
        return out->result;
    }
    ConventionNewSolve(*solver.search);
    static Reader r;
    r = Reader{&solver, &board, side, side ^ GOTE, &limits, {}, 0, 0, {}};

    // Step 2. The plain solver's shortest mate within a share of the time, then the length under
    // the convention, which is never longer, within a share of what is left; the rest is for
    // reading the line.
    const MateLimits plainShare = Share(limits, PLAIN_SHARE_PERCENT);
    const int plainBest = PlainDescent(r, plainShare, &out->plainExact);
    out->plainLength = plainBest;
    // What is answered if no line under the convention can be read: the plain line of the
    // plain length, read now, while there is time for it (left to the end, a 57-ply mate known
    // gave way to the first proof's 75 on zukou 071), else the first proof's line; neither is
    // known to be the shortest under the convention. Where the line of the plain length cannot
    // be read (its length not proven, or the time gone), the table's line stands in when it is
    // no shorter (a shorter one rests on a reply that is not the longest) and shorter than the
    // first proof's.
    memcpy(out->line, plainOut->line, sizeof(Te) * size_t(plainOut->length));
    out->length = plainOut->length;
    static Te plainLine[MATE_LINE_MAX];
    if (plainBest > 0 && plainBest < plainOut->length) {
        const MateLimits lineShare = Share(limits, PLAIN_LINE_SHARE_PERCENT);
        int read = 0;
        if (MateLineOfLength(*solver.plain, board, side, plainBest, lineShare, plainLine))
            read = plainBest;
        else
            read = MateTableLine(*solver.plain, board, side, lineShare, plainLine);
        if (read >= plainBest && read < plainOut->length) {
            memcpy(out->line, plainLine, sizeof(Te) * size_t(read));
            out->length = read;
        }
    }
    const MateLimits descent = Share(limits, DESCENT_SHARE_PERCENT);
    bool exact = false;
    const int best = plainBest > 0 ? ConventionLength(r, descent, plainBest, &exact) : 0;

    // Step 3. The line, with the defender's ties broken, without them, or loosely.
    r.limits = &limits;
    out->result = TSUMI;
    static Te line[MATE_LINE_MAX];
    if (best > 0 && ReadLineOfLength(r, true, best, exact, line)) {
        memcpy(out->line, line, sizeof(Te) * size_t(best));
        out->length = best;
        out->provenShortest = exact;
    }
    out->nodes = r.nodes;
    out->plainQuestions = r.plainQuestions;
    out->elapsedMs = MilliClock() - start;
    return out->result;
}

int ConventionShortestAfter(ConventionSolver& solver, Board& board, int attacker, int bound,
                            const MateLimits& limits, int* length, bool* exact) {
    Reader r{&solver, &board, attacker, attacker ^ GOTE, &limits, {}, 0, 0, {}};
    *length = 0;
    *exact = false;
    int plies = 0;
    const int found = Within(r, false, 0, bound, &plies);
    if (found != TSUMI) return found;
    *length = plies;
    while (*length >= 2) {
        const int shorter = Within(r, false, 0, *length - 2, &plies);
        if (shorter != TSUMI) {
            *exact = shorter == FUTSUMI;
            return TSUMI;
        }
        *length = plies;
    }
    *exact = true;
    return TSUMI;
}

bool ConventionLineOfLength(ConventionSolver& solver, Board& board, int attacker,
                            bool attackerToMove, int plies, const MateLimits& limits, Te* line) {
    if (plies < 0 || plies > MATE_LINE_MAX) return false;
    static Reader r;
    r = Reader{&solver, &board, attacker, attacker ^ GOTE, &limits, {}, 0, 0, {}};
    return ReadLineOfLength(r, attackerToMove, plies, true, line);
}
