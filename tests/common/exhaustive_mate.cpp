#include "exhaustive_mate.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int NOT_EXPANDED = -1;

// One position of the graph. Its cells live in a parallel array, 81 bytes per node.
struct Node {
    Kyokumen key;  // the Board's key of the cells (hands and side are compared apart)
    Mochigoma handS, handG;
    int side;       // to move
    int depth;      // plies from the root along a shortest path (breadth-first order)
    int next;       // next node of the same bucket, -1 = none
    int firstEdge;  // into the edge arrays
    int edgeCount;  // NOT_EXPANDED until its moves are listed
};

struct Graph {
    std::vector<Node> nodes;
    std::vector<unsigned char> cells;  // 81 per node
    std::vector<int> edgeTo;
    std::vector<Te> edgeMove;
    std::unordered_map<uint64_t, int> buckets;
};

void CellsOf(const Board& b, unsigned char cells[81]) {
    for (int rank = 1; rank <= 9; ++rank)
        for (int file = 1; file <= 9; ++file)
            cells[(rank - 1) * 9 + (9 - file)] = b.ban[MakeSquare(file, rank)];
}

uint64_t BucketKey(Kyokumen key, Mochigoma handS, Mochigoma handG, int side) {
    uint64_t h = key ^ (uint64_t(handS) * 0x9E3779B97F4A7C15ull);
    h ^= (uint64_t(handG) * 0xC2B2AE3D27D4EB4Full) >> 7;
    return side == GOTE ? ~h : h;
}

// The node of the position `b` with `side` to move, added at `depth` when new.
int FindOrAdd(Graph& g, const Board& b, int side, int depth) {
    unsigned char cells[81];
    CellsOf(b, cells);
    const uint64_t bucket = BucketKey(b.hashKey, b.handS, b.handG, side);
    auto it = g.buckets.find(bucket);
    int head = it == g.buckets.end() ? -1 : it->second;
    for (int i = head; i >= 0; i = g.nodes[i].next) {
        const Node& n = g.nodes[i];
        if (n.handS == b.handS && n.handG == b.handG && n.side == side &&
            memcmp(&g.cells[size_t(i) * 81], cells, 81) == 0)
            return i;
    }
    const int id = int(g.nodes.size());
    g.nodes.push_back(Node{b.hashKey, b.handS, b.handG, side, depth, head, 0, NOT_EXPANDED});
    g.cells.insert(g.cells.end(), cells, cells + 81);
    g.buckets[bucket] = id;
    return id;
}

Board Rebuild(const Graph& g, int i) {
    const Node& n = g.nodes[i];
    int hands[24] = {};
    for (int kind = FU; kind <= HI; ++kind) {
        hands[kind] = HandCount(n.handS, kind);
        hands[GOTE + kind] = HandCount(n.handG, kind);
    }
    return Board(&g.cells[size_t(i) * 81], hands);
}

// Whether the one pawn drop that could check (in front of the defender's king) is legal by
// the rule itself: made, and the defender still has a move. Returns -1 when no such drop
// can be made at all (no pawn, square taken, last rank, a pawn on the file, own king in
// check), else 1 when legal, 0 when it would be mate.
int PawnDropCheckLegal(const Board& b, int attacker) {
    const int defender = attacker ^ GOTE;
    const int king = b.KingSquare(defender);
    if (king == 0 || HandCount(b.Hand(attacker), FU) == 0 || b.InCheck(attacker)) return -1;
    const int to = king + (attacker == SENTE ? +1 : -1);
    if (!IsBoardSquare(to) || b.ban[to] != EMPTY) return -1;
    const int rank = SquareRank(to);
    if ((attacker == SENTE && rank == 1) || (attacker == GOTE && rank == 9)) return -1;
    for (int r = 1; r <= 9; ++r)
        if (b.ban[MakeSquare(SquareFile(to), r)] == (attacker | FU)) return -1;
    Board after = b;
    after.Move(attacker, Te(to, 0, 0, attacker | FU, 0));
    Te replies[MAX_MOVES];
    return after.GenMoves(defender, replies) > 0 ? 1 : 0;
}

// Lists the children of node i, adding the new ones, and returns true. On the last ply of a
// bound only a mated defender is marked (no moves); otherwise the node stays unexpanded and
// false is returned. Counts contradictions between the rebuilt position and how it was
// reached.
bool Expand(Graph& g, int i, int attacker, bool lastPly, const OracleRules& rules,
            OracleResult* r) {
    int* inconsistencies = &r->inconsistencies;
    const Board b = Rebuild(g, i);
    const int side = g.nodes[i].side;
    const int depth = g.nodes[i].depth;
    // A position reached by a check has the defender in check; no move leaves its own king
    // attacked.
    if (b.InCheck(side ^ GOTE)) ++*inconsistencies;
    if (side != attacker && i != 0 && !b.InCheck(side)) ++*inconsistencies;

    Te moves[MAX_MOVES];
    if (lastPly) {
        // Only a defender without a move can be of use here: anything else is mated, if at
        // all, beyond the bound, and its children are not needed.
        if (side != attacker && b.GenMoves(side, moves) == 0) {
            g.nodes[i].firstEdge = int(g.edgeTo.size());
            g.nodes[i].edgeCount = 0;
            return true;
        }
        return false;
    }
    int n = side == attacker ? b.MakeChecks_copy(side, moves) : b.GenMoves(side, moves);
    if (side == attacker) {
        const int legal = PawnDropCheckLegal(b, attacker);
        r->pawnDropMatesLeftOut += legal == 0;
        if (legal >= 0) {
            const int to = b.KingSquare(attacker ^ GOTE) + (attacker == SENTE ? +1 : -1);
            bool listed = false;
            for (int k = 0; k < n; ++k)
                listed |=
                    moves[k].IsDrop() && moves[k].to() == to && (moves[k].piece() & 0x0F) == FU;
            if (listed != (legal == 1)) ++*inconsistencies;
            if (legal == 0 && rules.pawnDropMate) moves[n++] = Te(to, 0, 0, attacker | FU, 0);
        }
    }
    if (!rules.plainChecks && side == attacker) {
        int kept = 0;
        for (int k = 0; k < n; ++k)
            if (!moves[k].unpromote()) moves[kept++] = moves[k];
        n = kept;
    }
    const int first = int(g.edgeTo.size());
    for (int k = 0; k < n; ++k) {
        Board child = b;
        child.Move(side, moves[k]);
        const int c = FindOrAdd(g, child, side ^ GOTE, depth + 1);
        g.edgeTo.push_back(c);
        g.edgeMove.push_back(moves[k]);
    }
    g.nodes[i].firstEdge = first;
    g.nodes[i].edgeCount = n;
    return true;
}

}  // namespace

OracleResult ExhaustiveMate(const Board& root, int attacker, int nodeLimit, int maxPlies,
                            const OracleRules& rules) {
    OracleResult r;
    Graph g;
    FindOrAdd(g, root, attacker, 0);

    // Step 1. Breadth first: node ids are in order of depth, so the first node left
    // unexpanded bounds every proof that the graph can still be trusted for.
    // A node left on the bound's last ply counts as cut just past the bound: a defender
    // there that has a move would need two more plies to be mated.
    int cutDepth = INT_MAX;  // no mate below this many plies is lost by cutting
    for (int i = 0; i < int(g.nodes.size()); ++i) {
        const int depth = g.nodes[i].depth;
        if (int(g.nodes.size()) >= nodeLimit) {
            cutDepth = std::min(cutDepth, depth);
            break;
        }
        const bool lastPly = maxPlies >= 0 && depth >= maxPlies;
        if (!Expand(g, i, attacker, lastPly, rules, &r))
            cutDepth = std::min(cutDepth, maxPlies + 1);
    }
    const int count = int(g.nodes.size());
    r.nodes = count;
    r.edges = (long long)g.edgeTo.size();

    // Step 2. Parent lists, one entry per edge.
    std::vector<int> parentStart(size_t(count) + 1, 0), parents(g.edgeTo.size());
    for (int c : g.edgeTo) ++parentStart[size_t(c) + 1];
    for (int i = 0; i < count; ++i) parentStart[size_t(i) + 1] += parentStart[size_t(i)];
    {
        std::vector<int> fill(parentStart.begin(), parentStart.end() - 1);
        for (int i = 0; i < count; ++i) {
            const Node& n = g.nodes[size_t(i)];
            if (n.edgeCount == NOT_EXPANDED) continue;
            for (int e = n.firstEdge; e < n.firstEdge + n.edgeCount; ++e)
                parents[size_t(fill[size_t(g.edgeTo[size_t(e)])]++)] = i;
        }
    }

    // Step 3. Retrograde pass. A first-in first-out queue hands out nodes in order of
    // distance, so an attacker node is reached first by its nearest mate and a defender node
    // is won by its farthest child.
    std::vector<int> dist(size_t(count), -1), open(size_t(count), 0), queue;
    queue.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Node& n = g.nodes[size_t(i)];
        open[size_t(i)] = n.edgeCount;
        if (n.side != attacker && n.edgeCount == 0) {
            dist[size_t(i)] = 0;
            queue.push_back(i);
        }
    }
    for (size_t q = 0; q < queue.size(); ++q) {
        const int c = queue[q];
        for (int k = parentStart[size_t(c)]; k < parentStart[size_t(c) + 1]; ++k) {
            const int p = parents[size_t(k)];
            if (dist[size_t(p)] >= 0) continue;
            if (g.nodes[size_t(p)].side == attacker || --open[size_t(p)] == 0) {
                dist[size_t(p)] = dist[size_t(c)] + 1;
                queue.push_back(p);
            }
        }
    }

    // Step 4. Every node a proof shorter than cutDepth needs is expanded, so a root value
    // below it is exact (cutting only takes won nodes away, and no such proof reaches a cut).
    const int value = dist[0];
    r.noMateWithin = cutDepth == INT_MAX ? INT_MAX : cutDepth - 1;
    if (value >= 0) r.mateAtMost = value;
    if (value >= 0 && value < cutDepth) {
        r.outcome = OracleOutcome::kMate;
        r.plies = value;
        r.noMateWithin = value - 1;
        const Node& n = g.nodes[0];
        for (int e = n.firstEdge; e < n.firstEdge + n.edgeCount; ++e) {
            const int c = g.edgeTo[size_t(e)];
            if (dist[size_t(c)] >= 0 && dist[size_t(c)] + 1 == value)
                r.shortestFirstMoves.push_back(g.edgeMove[size_t(e)]);
        }
    } else if (cutDepth == INT_MAX) {
        r.outcome = OracleOutcome::kNoMate;
    }
    return r;
}
