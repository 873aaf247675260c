// Moves in USI notation ("7g7f", "P*5e", "8h2b+") beside kazane's ten-byte move text, so that
// an answer file may list either.
#ifndef VERDO_USI_H
#define VERDO_USI_H

#include <cstddef>

// Bytes of a USI move with its terminating NUL: "8h2b+" and "P*5e" are the longest forms.
constexpr std::size_t kUsiMoveSize = 6;

// True when text (NUL-terminated) is a move in USI notation: origin and destination squares,
// optionally "+", or a piece letter P L N S G B R, "*" and the destination.
bool IsUsiMove(const char* text);

// Writes the USI notation of a ten-byte move text (such as 76歩(77) and a full-width space,
// 23角成(88), 55角打 and two full-width spaces) to usi. Returns false when text is none.
bool MoveTextToUsi(const char* text, char usi[kUsiMoveSize]);

// True when the two answers name the same move and one of them is in USI notation; two
// ten-byte texts are only the same move when their bytes are equal.
bool SameUsiMove(const char* logged, const char* accepted);

#endif
