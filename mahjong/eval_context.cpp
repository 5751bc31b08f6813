// The evaluation context and the readings' storage (see eval_context.h).
#include "mahjong/eval_context.h"

namespace {

TMahjongEvalContext Context{};
TMahjongDecomposition Readings[kMaxReadings + 1];
TMahjongYakuEntry ReadingResults[kMaxReadings][kYakuEntries];

}  // namespace

TMahjongEvalContext& GetMahjongEvalContext() { return Context; }

TMahjongDecomposition* GetMahjongReadings() { return Readings; }

TMahjongYakuEntry* GetReadingResults(int reading) {
    return reading >= 0 && reading < kMaxReadings ? ReadingResults[reading] : nullptr;
}
