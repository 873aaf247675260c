/*
 * Lets an answer in USI match the same move written as move text. SameUsiMove finds out which side
 * is USI, has MoveTextToUsi convert the other, and compares the results. Two texts of the same
 * kind are never converted, so the caller must compare bytes itself first.
 */
#include "usi.h"

#include <cstring>

namespace {

constexpr std::size_t kMoveTextSize = 10;

// Hand pieces in USI order of letters, with the move-text names of their drops.
const char kDropLetters[] = "PLNSGBR";
// Parallel to kDropLetters: the index found here picks the letter there.
const char* const kDropNames[] = {"歩", "香", "桂", "銀", "金", "角", "飛"};
const char kDrop[] = "打";
const char kPromote[] = "成";
const char kWideSpace[] = "　";

bool IsFileDigit(char c) {
    return c >= '1' && c <= '9';
}
bool IsRankLetter(char c) {
    return c >= 'a' && c <= 'i';
}

// A square as the move text writes it ("76") into USI ("7g").
bool SquareToUsi(const char* digits, char* usi) {
    if (!IsFileDigit(digits[0]) || !IsFileDigit(digits[1])) return false;
    usi[0] = digits[0];
    // Rank digit '6' is 5 above '1', so "76" gives "7f".
    usi[1] = static_cast<char>('a' + (digits[1] - '1'));
    return true;
}

// Reads as many bytes as word has; MoveTextToUsi makes sure of them by checking the length first.
bool Is(const char* at, const char* word) {
    return std::memcmp(at, word, std::strlen(word)) == 0;
}

}  // namespace

bool IsUsiMove(const char* text) {
    const std::size_t n = std::strlen(text);
    if ((n == 4 || n == 5) && IsFileDigit(text[0]) && IsRankLetter(text[1]) &&
        IsFileDigit(text[2]) && IsRankLetter(text[3]))
        return n == 4 || text[4] == '+';
    return n == 4 && text[0] != 0 && std::strchr(kDropLetters, text[0]) != nullptr &&
           text[1] == '*' && IsFileDigit(text[2]) && IsRankLetter(text[3]);
}

bool MoveTextToUsi(const char* text, char usi[kUsiMoveSize]) {
    // All accepted layouts have 10 bytes: target digits, a two-byte piece name, then a drop word
    // and two wide spaces, an origin and one wide space, or a promotion word and an origin.
    if (std::strlen(text) != kMoveTextSize) return false;
    char to[2];
    if (!SquareToUsi(text, to)) return false;
    if (Is(text + 4, kDrop)) {
        if (!Is(text + 6, kWideSpace) || !Is(text + 8, kWideSpace)) return false;
        for (int kind = 0; kind < 7; ++kind)
            if (Is(text + 2, kDropNames[kind])) {
                const char drop[kUsiMoveSize] = {kDropLetters[kind], '*', to[0], to[1], 0, 0};
                std::memcpy(usi, drop, kUsiMoveSize);
                return true;
            }
        return false;
    }
    const bool promote = Is(text + 4, kPromote);
    // The promotion word pushes the origin, such as "(77)", from byte 4 to byte 6, leaving no room
    // for the wide space.
    const char* origin = text + (promote ? 6 : 4);
    if (origin[0] != '(' || origin[3] != ')' || (!promote && !Is(text + 8, kWideSpace)))
        return false;
    char from[2];
    if (!SquareToUsi(origin + 1, from)) return false;
    // "76歩(77)" with its wide space becomes "7g7f"; the piece name is not checked.
    const char move[kUsiMoveSize] = {from[0], from[1], to[0], to[1], promote ? '+' : '\0', 0};
    std::memcpy(usi, move, kUsiMoveSize);
    return true;
}

bool SameUsiMove(const char* logged, const char* accepted) {
    const bool loggedUsi = IsUsiMove(logged), acceptedUsi = IsUsiMove(accepted);
    if (loggedUsi == acceptedUsi) return false;  // both USI: only equal bytes are the same
    char usi[kUsiMoveSize];
    if (loggedUsi) return MoveTextToUsi(accepted, usi) && std::strcmp(usi, logged) == 0;
    return MoveTextToUsi(logged, usi) && std::strcmp(usi, accepted) == 0;
}
