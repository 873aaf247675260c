/*
 * Holds the message texts and printf formats of the checker. The compiler cannot check these
 * formats at the calls, so their conversions must be kept in step with the arguments there: %lld
 * takes a long long, %u a 32-bit count and %f a double.
 */
#include "messages.h"

const char kMsgUsage[] = "Usage: verdo 正解ファイル ログファイル\n";
const char kFmtSystemError[] = "%s: %s\n";
const char kFmtWriteError[] = "verdo: writing standard output failed: %s\n";

const char kFmtNoAnswer[] = "Error:%lld:回答なし\n";
const char kFmtTooManyAnswers[] = "Error:%lld:回答が多すぎる\n";

const char kFmtMalformedLine[] = "Error!:%lld\n";
const char kFmtNoLogAnswer[] = "Error:%lld:ログファイルに回答がない\n";
const char kFmtNoTime[] = "Error:%lld:ログファイルに思考時間がない\n";
const char kFmtNoNodes[] = "Error:%lld:ログファイルに通常探索ノード数がない\n";
const char kFmtNodesNotNumber[] = "Error:%lld:通常探索ノード数が数字でない\n";
const char kFmtNoMateNodes[] = "Error:%lld:ログファイルに詰探索ノード数がない\n";
const char kFmtMateNotNumber[] = "Error:%lld:詰探索ノード数が数字でない\n";
const char kFmtNoKnps[] = "Error:%lld:ログファイルに knps がない\n";
const char kFmtUnknownProblem[] = "Error:%lld:%s の回答なし\n";
const char kMsgUpdateAnswerFile[] = "         ⇒回答ファイルを更新してください\n";
// One scored row is printed in three parts: this column, a mark, then kFmtLogLine, which alone
// ends the line. The tabs keep the columns apart.
const char kFmtKeyColumn[] = "%s\t";
const char kMarkCorrect[] = "○\t";
const char kMarkWrong[] = "×\t";
const char kFmtLogLine[] = "%s\t%f\t%u\t%u\t%f\n";

const char kTextUndecided[] = "不明";
// sizeof counts the NUL, which must not take part in the prefix comparison.
const std::size_t kTextUndecidedLen = sizeof(kTextUndecided) - 1;
// Two double-byte characters: fails when the literals are not encoded as Shift_JIS.
static_assert(sizeof(kTextUndecided) - 1 == 4, "messages must be compiled to Shift_JIS");

const char kMsgNoResults[] = "検証結果なし！！\n";
const char kFmtCorrectCount[] = "\n正解数：%lld\n";
const char kFmtWrongCount[] = "間違い：%lld\n";
const char kFmtUndecidedCount[] = "不明数：%lld\n";
// "%%" prints one percent sign.
const char kFmtHitRate[] = "正解率：%6.2f%%\n";
const char kFmtTotalTime[] = "総時間：%f秒\n";
const char kFmtKnps[] = "%f knps\n";
const char kMsgInfiniteKnps[] = "∞ knps(思考時間=0)\n";
