// Game records of a mating line in KIF, the text format that shogi GUIs and KIF readers open:
// the problem's kanji diagram as starting position, then the moves in KIF notation.
#ifndef KAZANE_DRIVER_SOLUTION_KIF_RECORD_H
#define KAZANE_DRIVER_SOLUTION_KIF_RECORD_H

#include <cstddef>
#include <cstdio>

#include "board/shogi.h"

// Room for a record's path: a directory and a problem name of at most 511 bytes each.
constexpr size_t KIF_PATH_SIZE = 1040;

// The record path for a problem: dir, '/', the folders of problemName, and its base name (what
// follows its last '/') with its final ".mal" replaced by ".kif" (".kif" appended to any other
// name); with listLine above 0, for the problem on that line of a list of positions, the base
// name followed by "-<listLine>.kif". The folders keep problems of one name in different
// folders apart (zukou/007.mal and musou/007.mal); they are read as a path, so that none leads
// out of dir: empty and "." parts are dropped, ".." takes back the part before it, and a leading
// "/" or ".." is dropped. False, out left empty when size > 0, when the base name is empty, "."
// or "..", or the path and its NUL do not fit in size bytes.
bool KifRecordPath(const char* dir, const char* problemName, int listLine, char* out, size_t size);

// Writes the record of a mate on stream, in Shift_JIS with CRLF line ends. start is the
// problem's board as read and sideToMove its attacker as read; line holds length moves found
// in orientation type 0-3 (1 mirrored, 2 rotated, 3 flipped, colours exchanged in 2 and 3)
// and is mapped back onto the board as read. Every move is matched against GenMoves on the
// way and the last position must be mate; otherwise, or for a bad argument, nothing is written
// and the result is false. True when the whole record was handed to the stream.
bool WriteKif(FILE* stream, const Board& start, int sideToMove, const Te* line, int length,
              int orientation);

// WriteKif into the file path, which appears whole or not at all (WriteWholeFile): a file
// there is replaced when replace is true, else left alone (false, errno EEXIST). False, with no
// file left behind, when the line is refused (errno 0), the folder is missing or a write fails
// (errno tells why).
bool WriteKifRecord(const char* path, const Board& start, int sideToMove, const Te* line,
                    int length, int orientation, bool replace = true);

// A line beside the main one, a KIF variation (変化：N手): `length` moves that replace the main
// line from its ply `ply` on (an attacker's move, 0 for the first), to a mate of their own.
struct KifVariation {
    int ply;
    const Te* line;
    int length;
};

// WriteKif with the variations after the main line, the latest ply first, each move that one
// replaces marked with "+" as Kifu for Windows marks it. With convention (-C) the main line and
// each variation need end only in a mate once futile interpositions are not counted
// (ConventionLineFault); each variation is checked joined to the main line before it. False,
// nothing written, when one fails.
bool WriteKifWithVariations(FILE* stream, const Board& start, int sideToMove, const Te* line,
                            int length, int orientation, bool convention,
                            const KifVariation* variations, int count);
// WriteKifRecord with variations, as WriteKifWithVariations writes them.
bool WriteKifRecordWithVariations(const char* path, const Board& start, int sideToMove,
                                  const Te* line, int length, int orientation, bool convention,
                                  const KifVariation* variations, int count, bool replace);

#endif  // KAZANE_DRIVER_SOLUTION_KIF_RECORD_H
