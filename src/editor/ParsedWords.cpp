/*
 * Gathers a reader's pairs into one result, through a sink that takes every pair and so never
 * stops the reader early.
 */
#include "ParsedWords.h"

ParsedWords CollectPairs(const std::function<ReadOutcome(const WordPairSink&)>& read)
{
    ParsedWords parsed;
    static_cast<ReadOutcome&>(parsed) = read([&parsed](WordPair&& pair) {
        parsed.pairs.push_back(std::move(pair));
        return true;
    });
    if (parsed.problem != ImportProblem::None)
        parsed.pairs.clear();
    return parsed;
}
