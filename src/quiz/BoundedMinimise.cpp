/*
 * Runs one NLopt minimisation with an optimiser created and destroyed within the call, and returns
 * NLopt's result code unchanged.
 */
#include "BoundedMinimise.h"

#include <nlopt.h>

// C linkage leaves the name unmangled, so it matches kMinimiseBoundedSymbol.
extern "C" __attribute__((visibility("default"))) int LexibellMinimiseBounded(
    const BoundedProblem& problem, double* x, double* best)
{
    nlopt_opt optimiser = nlopt_create(NLOPT_LN_BOBYQA, problem.dimensions);
    if (!optimiser)
        return NLOPT_OUT_OF_MEMORY;
    nlopt_set_lower_bounds(optimiser, problem.low);
    nlopt_set_upper_bounds(optimiser, problem.high);
    nlopt_set_min_objective(optimiser, problem.objective, problem.data);
    // The first of these four limits to be met ends the run, with a positive result rather than a
    // failure.
    nlopt_set_xtol_rel(optimiser, problem.xRelativeTolerance);
    nlopt_set_ftol_rel(optimiser, problem.valueRelativeTolerance);
    nlopt_set_maxeval(optimiser, problem.maxEvaluations);
    nlopt_set_maxtime(optimiser, problem.maxSeconds);
    nlopt_set_initial_step1(optimiser, problem.initialStep);
    const nlopt_result outcome = nlopt_optimize(optimiser, x, best);
    nlopt_destroy(optimiser);
    return outcome;
}
