/*
 * Reads an SFEN from left to right with one pointer: board, side letter, then hands, with one
 * space between them. ParseBoard and ParseHands return the place where they stopped, or nullptr on
 * malformed text, so each step starts where the last one ended. Both need the arrays zeroed by
 * SfenToDiagram beforehand, because empty squares are merely stepped over and hand counts are
 * added up.
 */
#include "sfen.h"

#include <cstring>

namespace {

// Piece code of an SFEN letter (upper case), 0 if none. Promoted pieces add 8.
int Kind(char letter) {
    switch (letter) {
        case 'P':
            return 1;
        case 'L':
            return 2;
        case 'N':
            return 3;
        case 'S':
            return 4;
        case 'G':
            return 5;
        case 'B':
            return 6;
        case 'R':
            return 7;
        case 'K':
            return 8;
        default:
            return 0;
    }
}

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
char Upper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

const char* ParseBoard(const char* p, unsigned char cells[81]) {
    for (int rank = 0; rank < 9; ++rank) {
        if (rank > 0 && *p++ != '/') return nullptr;
        int file = 0;
        while (file < 9) {
            if (*p >= '1' && *p <= '9') {
                // May run past 9, as in "k9" (1 + 9 = 10); the loop then ends and the check after
                // it refuses the rank.
                file += *p++ - '0';
                continue;
            }
            const bool promoted = *p == '+';
            if (promoted) ++p;
            int code = Kind(Upper(*p));
            // Gold and king have no promoted form, so "+G" and "+K" are malformed.
            if (code == 0 || (promoted && (code == 5 || code == 8))) return nullptr;
            if (promoted) code += 8;
            // The offsets add up: "+r" is 7 + 8 + 16 = 31.
            if (IsLower(*p)) code += 16;
            ++p;
            cells[rank * 9 + file++] = static_cast<unsigned char>(code);
        }
        if (file != 9) return nullptr;
    }
    return p;
}

const char* ParseHands(const char* p, int hands[24]) {
    if (*p == '-') return p + 1;
    while (*p && *p != ' ') {
        int n = 1;
        if (*p >= '0' && *p <= '9') {
            n = 0;
            while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
        }
        const int kind = Kind(Upper(*p));
        if (kind == 0 || kind == 8) return nullptr;
        // "2R2b" adds 2 to hands[7] and 2 to hands[22]. A count with no letter after it has
        // already failed, since Kind gives 0 for the end of the text.
        hands[(IsUpper(*p) ? 0 : 16) + kind] += n;
        ++p;
    }
    return p;
}

}  // namespace

bool SfenToDiagram(const char* sfen, unsigned char cells[81], int hands[24], int* side) {
    std::memset(cells, 0, 81);
    std::memset(hands, 0, 24 * sizeof(int));
    const char* p = ParseBoard(sfen, cells);
    if (!p || *p++ != ' ') return false;
    if (*p != 'b' && *p != 'w') return false;
    *side = *p++ == 'w' ? 16 : 0;
    if (*p++ != ' ') return false;
    p = ParseHands(p, hands);
    return p && (*p == '\0' || *p == ' ');
}
