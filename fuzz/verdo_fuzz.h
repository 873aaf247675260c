// Fuzz entry of verdo, shared by the libFuzzer target and the corpus replay test.
#ifndef VERDO_FUZZ_H
#define VERDO_FUZZ_H

#include <cstddef>
#include <cstdint>

// Input: the answer file, a form feed (0x0C), the result log. Without a form feed all of it
// is the answer file. Runs the checker on both from a fresh state; always returns 0.
int VerdoFuzzOne(const std::uint8_t* data, std::size_t size);

#endif
