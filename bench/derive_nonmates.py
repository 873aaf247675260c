#!/usr/bin/env python3
"""Candidate no-mate positions: corpus problems changed by one piece.

Usage: bench/derive_nonmates.py PROBLEMS_TSV PER_SET [SEED] > candidates.sfen

PROBLEMS_TSV is the corpus's problems.tsv (set, id, SFEN with the attacker to move, ...). For
each set, PER_SET problems are drawn (with the seed, default 1) and each gets one change: an
attacker's piece taken away (from the board or the hand) or a defender's piece added (to the
hand, or onto an empty square within two of the king) where the piece counts allow it. A
changed position that could not stand (two unpromoted pawns of a side on a file, a piece that
could never move) is drawn again. Most changes leave a mate; which ones hold none is for the
solvers to prove (bench/nonmate_bench.sh keeps those that the exhaustive reference or -D2 or
df-pn prove). Each output line is `sfen <position>`, preceded by a comment line naming the
source problem and the change.
"""
import random
import sys

LIMITS = {"P": 18, "L": 4, "N": 4, "S": 4, "G": 4, "B": 2, "R": 2}
HAND_ORDER = "RBGSNLP"


def parse(sfen):
    fields = sfen.split()
    rows = fields[0].split("/")
    board = {}  # (file, rank) -> piece text such as "+P" or "k"
    for rank, row in enumerate(rows, start=1):
        file = 9
        i = 0
        while i < len(row):
            c = row[i]
            if c.isdigit():
                file -= int(c)
                i += 1
                continue
            piece = c
            if c == "+":
                piece = row[i:i + 2]
                i += 1
            board[(file, rank)] = piece
            file -= 1
            i += 1
    side = fields[1]
    hands = {"b": {}, "w": {}}
    if fields[2] != "-":
        count = 0
        for c in fields[2]:
            if c.isdigit():
                count = count * 10 + int(c)
                continue
            owner = "b" if c.isupper() else "w"
            hands[owner][c.upper()] = hands[owner].get(c.upper(), 0) + (count or 1)
            count = 0
    return board, side, hands


def unparse(board, side, hands):
    rows = []
    for rank in range(1, 10):
        row, empty = "", 0
        for file in range(9, 0, -1):
            piece = board.get((file, rank))
            if piece is None:
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            row += piece
        if empty:
            row += str(empty)
        rows.append(row)
    hand = ""
    for owner in "bw":
        for kind in HAND_ORDER:
            n = hands[owner].get(kind, 0)
            if n:
                letter = kind if owner == "b" else kind.lower()
                hand += (str(n) if n > 1 else "") + letter
    return "/".join(rows) + " " + side + " " + (hand or "-") + " 1"


def owner_of(piece):
    return "b" if piece[-1].isupper() else "w"


def kind_of(piece):
    return piece[-1].upper()


def counts(board, hands):
    n = {k: 0 for k in LIMITS}
    for piece in board.values():
        if kind_of(piece) != "K":
            n[kind_of(piece)] += 1
    for owner in "bw":
        for kind, c in hands[owner].items():
            n[kind] += c
    return n


def can_stand(board):
    for file in range(1, 10):
        pawns = {"b": 0, "w": 0}
        for rank in range(1, 10):
            piece = board.get((file, rank))
            if piece is None or piece.startswith("+"):
                continue
            owner, kind = owner_of(piece), kind_of(piece)
            far = rank if owner == "b" else 10 - rank
            if kind == "P":
                pawns[owner] += 1
                if pawns[owner] > 1 or far == 1:
                    return False
            if kind == "L" and far == 1:
                return False
            if kind == "N" and far <= 2:
                return False
    return True


def changes(board, side, hands):
    """Every one-piece change, as (description, board, hands)."""
    defender = "w" if side == "b" else "b"
    out = []
    for square, piece in sorted(board.items()):
        if owner_of(piece) == side and kind_of(piece) != "K":
            b = dict(board)
            del b[square]
            out.append(("remove %d%s %s" % (square[0], "abcdefghi"[square[1] - 1], piece), b, hands))
    for kind, n in sorted(hands[side].items()):
        if n > 0:
            h = {o: dict(v) for o, v in hands.items()}
            h[side][kind] -= 1
            out.append(("remove hand " + kind, board, h))
    used = counts(board, hands)
    spare = [k for k in LIMITS if used[k] < LIMITS[k]]
    king = next((sq for sq, p in board.items() if kind_of(p) == "K" and owner_of(p) == defender), None)
    for kind in spare:
        h = {o: dict(v) for o, v in hands.items()}
        h[defender][kind] = h[defender].get(kind, 0) + 1
        out.append(("add hand " + kind.lower(), board, h))
        if king is None:
            continue
        for file in range(max(1, king[0] - 2), min(9, king[0] + 2) + 1):
            for rank in range(max(1, king[1] - 2), min(9, king[1] + 2) + 1):
                if (file, rank) in board:
                    continue
                b = dict(board)
                b[(file, rank)] = kind if defender == "b" else kind.lower()
                out.append(("add %d%s %s" % (file, "abcdefghi"[rank - 1], b[(file, rank)]), b, hands))
    return [c for c in out if can_stand(c[1])]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    per_set = int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    by_set = {}
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 3:
                by_set.setdefault(fields[0], []).append((fields[1], fields[2]))
    for name in sorted(by_set):
        problems = by_set[name]
        for problem_id, sfen in rng.sample(problems, min(per_set, len(problems))):
            board, side, hands = parse(sfen)
            options = changes(board, side, hands)
            if not options:
                continue
            description, b, h = rng.choice(options)
            print("# %s/%s %s" % (name, problem_id, description))
            print("sfen " + unparse(b, side, h))


if __name__ == "__main__":
    main()
