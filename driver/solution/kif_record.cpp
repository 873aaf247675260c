// KIF records: the kanji diagram of the problem and the mating line in KIF move notation.
#include "kif_record.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "mate/convention_check.h"
#include "mate/mate_solver.h"
#include "record_file.h"

namespace {

// KIF piece names by kind (code & 0x0F): a promoted lance, knight or silver is written with
// two kanji in moves, though the diagram cell uses one.
const char* const KifPieceName[16] = {"",   "歩", "香",   "桂",   "銀",   "金", "角", "飛",
                                      "玉", "と", "成香", "成桂", "成銀", "",   "馬", "龍"};

// The move column is padded to twelve bytes; a Shift_JIS kanji is two bytes and two columns
// wide, so bytes count columns.
constexpr int MOVE_COLUMN = 12;
const char* const NoTime = "( 0:00/00:00:00)";
const char* const Eol = "\r\n";

// A move found in orientation type k, as a move of the board as read: squares mapped back,
// and colours exchanged for the two orientations that swap them.
Te MapBack(Te te, int orientation) {
    const int swap = orientation >= 2 ? GOTE_BIT : 0;
    const int from = te.IsDrop() ? 0 : MapSquare(te.from(), orientation);
    return Te(MapSquare(te.to(), orientation), from, te.promote(), te.piece() ^ swap, 0);
}

// Makes the mapped move on board if it is a legal move of side there; *made is the generated
// move, with the capture the board really has.
bool MakeMapped(Board& board, int side, Te solved, int orientation, Te* made) {
    const Te te = MapBack(solved, orientation);
    if (!IsBoardSquare(te.to()) || (!te.IsDrop() && !IsBoardSquare(te.from()))) return false;
    Te moves[MAX_MOVES];
    const int count = board.GenMoves(side, moves);
    for (int i = 0; i < count; ++i) {
        if (moves[i].SameMove(te)) {
            *made = moves[i];
            board.Move(side, moves[i]);
            return true;
        }
    }
    return false;
}

bool IsMate(const Board& board, int defender) {
    Te moves[MAX_MOVES];
    return board.InCheck(defender) && board.GenMoves(defender, moves) == 0;
}

// The arguments are sound and the line, mapped back, is legal and ends in mate.
bool LineMates(const Board& start, int attacker, const Te* line, int length, int orientation) {
    if (line == nullptr || length <= 0) return false;
    if ((attacker != SENTE && attacker != GOTE) || orientation < 0 || orientation > 3) return false;
    Board board = start;
    Te made;
    for (int ply = 0; ply < length; ++ply) {
        const int side = attacker ^ (ply % 2 == 0 ? 0 : GOTE);
        if (!MakeMapped(board, side, line[ply], orientation, &made)) return false;
    }
    return IsMate(board, attacker ^ GOTE);
}

// The same under the convention (-C): the end need only be a mate once futile interpositions are
// not counted.
bool LineMatesByConvention(const Board& start, int attacker, const Te* line, int length,
                           int orientation) {
    if (line == nullptr || length <= 0 || length > MATE_LINE_MAX) return false;
    if ((attacker != SENTE && attacker != GOTE) || orientation < 0 || orientation > 3) return false;
    static Te mapped[MATE_LINE_MAX];
    for (int ply = 0; ply < length; ++ply) mapped[ply] = MapBack(line[ply], orientation);
    return ConventionLineFault(start, attacker, mapped, length, nullptr, 0) == 0;
}

bool Mates(const Board& start, int attacker, const Te* line, int length, int orientation,
           bool convention) {
    return convention ? LineMatesByConvention(start, attacker, line, length, orientation)
                      : LineMates(start, attacker, line, length, orientation);
}

// The KIF text of a move on board (before it is made), e.g. "７六歩(77)", "同　銀成(33)",
// "５二金打". previousTo is the destination of the move before, 0 for none. A move that could
// have promoted and did not is written plainly, as KIF writers do: its origin already tells it
// from the promotion, and readers (Kifu for JS, tsshogi) stop at a "不成" or cut the record there.
void MoveText(const Board& board, Te te, int previousTo, char* out, size_t size) {
    const int to = te.to();
    const int code = te.IsDrop() ? te.piece() : board.ban[te.from()];
    char destination[8];
    if (to == previousTo)
        snprintf(destination, sizeof(destination), "%s", "同　");
    else
        snprintf(destination, sizeof(destination), "%s%s", WideDigit[SquareFile(to)],
                 KanjiNumeral[SquareRank(to)]);
    const char* promotion = te.promote() ? "成" : "";
    if (te.IsDrop())
        snprintf(out, size, "%s%s打", destination, KifPieceName[PieceKindOf(code)]);
    else
        snprintf(out, size, "%s%s%s(%d%d)", destination, KifPieceName[PieceKindOf(code)], promotion,
                 SquareFile(te.from()), SquareRank(te.from()));
}

void WriteDiagram(FILE* out, const Board& board, int sideToMove) {
    char hand[HAND_TEXT_SIZE];
    HandKanjiText(board.handG, hand, sizeof(hand));
    FPrint(out, "後手の持駒：%s%s", hand, Eol);
    FPrint(out, " ");
    for (int file = 9; file >= 1; --file) FPrint(out, " %s", WideDigit[file]);
    FPrint(out, "%s", Eol);
    FPrint(out, "+---------------------------+%s", Eol);
    for (int rank = 1; rank <= 9; ++rank) {
        FPrint(out, "|");
        for (int file = 9; file >= 1; --file) {
            int code = board.ban[MakeSquare(file, rank)];
            FPrint(out, "%s", code < 32 ? KanjiCellName[code] : " 〓");
        }
        FPrint(out, "|%s%s", KanjiNumeral[rank], Eol);
    }
    FPrint(out, "+---------------------------+%s", Eol);
    HandKanjiText(board.handS, hand, sizeof(hand));
    FPrint(out, "先手の持駒：%s%s", hand, Eol);
    if (sideToMove == GOTE) FPrint(out, "後手番%s", Eol);
}

}  // namespace

bool KifRecordPath(const char* dir, const char* problemName, int listLine, char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    if (dir == nullptr || problemName == nullptr) return false;
    // Only '/' separates: a backslash is the second byte of many Shift_JIS kanji (表 is 0x95
    // 0x5C), while no byte of a kanji is '/'.
    const char* base = problemName;
    for (const char* p = problemName; *p; ++p)
        if (*p == '/') base = p + 1;
    if (base[0] == '\0' || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) return false;
    char folders[KIF_PATH_SIZE];
    size_t used = 0;
    for (const char* part = problemName; part < base;) {
        const char* end = strchr(part, '/');
        const size_t length = size_t(end - part);
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            while (used > 0 && folders[used - 1] == '/') --used;
            while (used > 0 && folders[used - 1] != '/') --used;
        } else if (length > 0 && !(length == 1 && part[0] == '.')) {
            if (used + length + 1 >= sizeof(folders)) return false;
            memcpy(folders + used, part, length);
            used += length;
            folders[used++] = '/';
        }
        part = end + 1;
    }
    folders[used] = '\0';
    size_t stem = strlen(base);
    if (listLine <= 0 && stem >= 4 && strcmp(base + stem - 4, ".mal") == 0) stem -= 4;
    const size_t dirLength = strlen(dir);
    const char* separator = dirLength == 0 || dir[dirLength - 1] == '/' ? "" : "/";
    int written;
    if (listLine > 0)
        written = snprintf(out, size, "%s%s%s%.*s-%d.kif", dir, separator, folders, int(stem), base,
                           listLine);
    else
        written = snprintf(out, size, "%s%s%s%.*s.kif", dir, separator, folders, int(stem), base);
    if (written < 0 || size_t(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

namespace {

// The moves of a line from ply `first` on, each as a numbered KIF move line, then the mate.
// `board` holds the position before that ply and `previousTo` the destination of the move
// before it (0 for none); `branched` marks the plies of the line that variations replace.
void WriteMoves(FILE* stream, Board board, int sideToMove, const Te* line, int first, int length,
                int previousTo, int orientation, const bool* branched) {
    for (int ply = first; ply < length; ++ply) {
        const int side = sideToMove ^ (ply % 2 == 0 ? 0 : GOTE);
        const Te te = MapBack(line[ply], orientation);
        char text[32];
        MoveText(board, te, previousTo, text, sizeof(text));
        // A move that a variation replaces ends in "+", as Kifu for Windows marks it.
        FPrint(stream, "%4d %-*s %s%s%s", ply + 1, MOVE_COLUMN, text, NoTime,
               branched != nullptr && branched[ply] ? "+" : "", Eol);
        Te made;
        MakeMapped(board, side, line[ply], orientation, &made);
        previousTo = te.to();
    }
    // The end as GUIs write it: the mate as the next move.
    FPrint(stream, "%4d %-*s %s%s", length + 1, MOVE_COLUMN, "詰み", NoTime, Eol);
}

// The main line's first `ply` moves followed by a variation, into whole (MATE_LINE_MAX long).
bool Join(const Te* line, const KifVariation& v, Te* whole) {
    if (v.ply < 0 || v.ply % 2 != 0 || v.length <= 0 || v.ply + v.length > MATE_LINE_MAX)
        return false;
    memcpy(whole, line, sizeof(Te) * size_t(v.ply));
    memcpy(whole + v.ply, v.line, sizeof(Te) * size_t(v.length));
    return true;
}

}  // namespace

bool WriteKifWithVariations(FILE* stream, const Board& start, int sideToMove, const Te* line,
                            int length, int orientation, bool convention,
                            const KifVariation* variations, int count) {
    // Step 1. The whole line, and each variation joined to it, checked before a byte is written.
    if (stream == nullptr || !Mates(start, sideToMove, line, length, orientation, convention))
        return false;
    static Te whole[MATE_LINE_MAX];
    static bool branched[MATE_LINE_MAX];
    if (count > 0 && length > MATE_LINE_MAX) return false;
    memset(branched, 0, sizeof(branched));
    for (int i = 0; i < count; ++i) {
        const KifVariation& v = variations[i];
        if (v.ply >= length || !Join(line, v, whole) ||
            !Mates(start, sideToMove, whole, v.ply + v.length, orientation, convention))
            return false;
        branched[v.ply] = true;
    }

    // Step 2. The starting position and the column heads.
    WriteDiagram(stream, start, sideToMove);
    FPrint(stream, "手数----指手---------消費時間--%s", Eol);

    // Step 3. The main line, replayed again for its pieces and the recapture mark, and the
    // summary.
    WriteMoves(stream, start, sideToMove, line, 0, length, 0, orientation,
               count > 0 ? branched : nullptr);
    FPrint(stream, "まで%d手で詰み%s", length, Eol);

    // Step 4. The variations, the latest ply first: a reader takes each "変化：N手" back to ply
    // N - 1 of the line it read last, which the main line and every later variation share up to
    // there.
    for (int ply = length - 1; ply >= 0; --ply)
        for (int i = 0; i < count; ++i) {
            const KifVariation& v = variations[i];
            if (v.ply != ply) continue;
            Join(line, v, whole);
            Board board = start;
            Te made;
            for (int p = 0; p < ply; ++p)
                MakeMapped(board, sideToMove ^ (p % 2 == 0 ? 0 : GOTE), line[p], orientation, &made);
            const int previousTo = ply > 0 ? MapBack(line[ply - 1], orientation).to() : 0;
            FPrint(stream, "%s変化：%d手%s", Eol, ply + 1, Eol);
            WriteMoves(stream, board, sideToMove, whole, ply, ply + v.length, previousTo,
                       orientation, nullptr);
        }
    return true;
}

bool WriteKif(FILE* stream, const Board& start, int sideToMove, const Te* line, int length,
              int orientation) {
    return WriteKifWithVariations(stream, start, sideToMove, line, length, orientation, false,
                                  nullptr, 0);
}

bool WriteKifRecordWithVariations(const char* path, const Board& start, int sideToMove,
                                  const Te* line, int length, int orientation, bool convention,
                                  const KifVariation* variations, int count, bool replace) {
    // A refused line leaves no file, not even an empty one.
    errno = 0;
    if (path == nullptr || !Mates(start, sideToMove, line, length, orientation, convention))
        return false;
    // The record is made in memory, so that a failing disk shows in one checked write.
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) return false;
    const bool made = WriteKifWithVariations(memory, start, sideToMove, line, length, orientation,
                                             convention, variations, count);
    const bool closed = fclose(memory) == 0;
    const bool ok = made && closed && WriteWholeFile(path, text, size, replace);
    const int error = errno;
    free(text);
    errno = error;
    return ok;
}

bool WriteKifRecord(const char* path, const Board& start, int sideToMove, const Te* line,
                    int length, int orientation, bool replace) {
    return WriteKifRecordWithVariations(path, start, sideToMove, line, length, orientation, false,
                                        nullptr, 0, replace);
}
