#pragma once

#include <cstdint>

// The program's pseudo-random generator: state * 214013 + 2531011 (mod 2^32), returning
// bits 16 to 30 of the new state (0 to 32767). It is reseeded with the current time in whole
// seconds right before every draw, so two draws in the same second give the same number.
namespace lexrand {

void Seed(std::uint32_t seed);
int Next();

// Seeds with the current time (low 32 bits of the seconds since 1970) and draws once.
int DrawSeededWithTime();

// The current time in whole seconds since 1970, by the clock the generator is seeded from.
std::int64_t Now();

// Tests replace the clock; nullptr restores the real one.
using Clock = std::int64_t (*)();
void SetClockForTesting(Clock clock);

} // namespace lexrand
