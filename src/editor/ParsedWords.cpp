/*
 * Runs a reader with sinks that gather its pairs and head into one ParsedWords.
 */
#include "ParsedWords.h"

ParsedWords CollectPairs(const std::function<ReadOutcome(const WordPairSink&)>& read)
{
    return CollectPairs([&read](const WordPairSink& sink, const WordFileHeadSink&) { return read(sink); });
}

ParsedWords CollectPairs(const HeadedReader& read)
{
    ParsedWords parsed;
    // Only the base part is assigned, so the pairs and head stored during the call stay.
    static_cast<ReadOutcome&>(parsed) = read(
        [&parsed](WordPair&& pair) {
            parsed.pairs.push_back(std::move(pair));
            return true;
        },
        [&parsed](WordFileHead&& head) { parsed.head = std::move(head); });
    if (parsed.problem != ImportProblem::None)
        parsed.pairs.clear();
    return parsed;
}
