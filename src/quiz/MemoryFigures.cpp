/*
 * Builds the model from the file's stored parameters and passes its factor and decay to the recall
 * sums; due words are counted by time alone.
 */
#include "MemoryFigures.h"

#include "Fsrs.h"
#include "MemoryDraw.h"
#include "store/MemoryTable.h"

MemoryFigures GatherMemoryFigures(CDatabase* db, std::int64_t now, std::int64_t endOfToday)
{
    MemoryFigures figures;
    if (!HasMemoryTables(db))
        return figures;
    const std::optional<MemoryModelRow> stored = MemoryModel(db);
    // A missing row, or text that does not parse, gives the default parameters, so the sums still
    // get a usable curve.
    const fsrs::Model model(
        stored ? ParseParameters(stored->parameters).value_or(fsrs::kDefaultParameters) : fsrs::kDefaultParameters);
    figures.recalledNow = SumRecall(db, now, model.Factor(), model.Decay());
    figures.recalledInAWeek = SumRecall(db, now + 7 * 86400, model.Factor(), model.Decay());
    figures.dueToday = CountDueBefore(db, endOfToday);
    return figures;
}
