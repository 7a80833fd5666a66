#pragma once

// The optimiser of the memory model's fit: NLopt's BOBYQA, bounded and derivative-free. It lives in a
// module of its own (kFitModule), loaded at the first fit, so that libnlopt is not loaded at every
// start of the program.
struct BoundedProblem {
    unsigned dimensions = 0;
    const double* low = nullptr; // dimensions values each
    const double* high = nullptr;
    // The value at x; gradient is always null.
    double (*objective)(unsigned dimensions, const double* x, double* gradient, void* data) = nullptr;
    void* data = nullptr;
    double xRelativeTolerance = 0;
    double valueRelativeTolerance = 0;
    int maxEvaluations = 0;
    double maxSeconds = 0;
    double initialStep = 0;
};

// Minimises from x (problem.dimensions values) within the bounds, leaving the best point in x and its
// value in best. A negative result is a failure (NLopt's result codes).
using MinimiseBoundedFunction = int(const BoundedProblem& problem, double* x, double* best);

inline constexpr char kFitModule[] = "lexibell-fit";
inline constexpr char kMinimiseBoundedSymbol[] = "LexibellMinimiseBounded";
