// The micro-benchmarks on one problem position: legal moves (-M0), checks (-M1) and the
// evaluation (-B). Each prints its lines; kazane exits with status 1 afterwards.
#ifndef KAZANE_DRIVER_BENCHMARKS_BENCHMARKS_H
#define KAZANE_DRIVER_BENCHMARKS_BENCHMARKS_H

void MoveGenerationBenchmark(const char* file);
void CheckGenerationBenchmark(const char* file);
void EvaluationBenchmark(const char* file);

#endif  // KAZANE_DRIVER_BENCHMARKS_BENCHMARKS_H
