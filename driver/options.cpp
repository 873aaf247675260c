#include "options.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "base/system.h"
#include "mate/mate_threads.h"

int solverSelector = 4;
int orientationCount = 1;
int timeBudgetSeconds = 10;
FILE* resultLog = nullptr;
long tableMebibytes = 1024;
bool firstProofOnly = false;
const char* recordDirectory = nullptr;
bool overwriteRecords = false;
bool verifyProof = false;
bool conventionMode = false;
bool otherMatesReport = false;
bool quietConsole = false;
int jobCount = 1;
int threadCount = 1;

namespace {

// The standard string-to-integer reading: leading blanks and a sign, digits, then anything.
int ToInt(const char* text) {
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

}  // namespace

// The log is created only if no file of that name exists, so a result log is never truncated
// or appended to by accident, even if another process creates it meanwhile.
bool OpenResultLog(const char* name) {
    if (name == nullptr) return true;
    FILE* log = fopen(name, "wx");
    if (log == nullptr) {
        if (errno == EEXIST)
            Print("Error:Exist file '%s'.\n", name);
        else
            fprintf(stderr, "%s: %s\n", name, SystemErrorText(errno));
        return false;
    }
    resultLog = log;
    KeepWholeLines(log);
    return true;
}

namespace {

// An existing log is refused as soon as -o names it, before any later option is read.
bool ResultLogExists(const char* name) {
    FILE* existing = fopen(name, "r");
    if (existing == nullptr) return false;
    fclose(existing);
    Print("Error:Exist file '%s'.\n", name);
    return true;
}

// Options that only -D6 reads, and -f that only -p does, are named when they would change
// nothing, and left so: the run goes on as it would without them.
void ReportIdleOptions(const char* given) {
    for (const char* letter = given; *letter; ++letter)
        if (solverSelector != HARD_SOLVER_SELECTOR)
            fprintf(stderr, "kazane: -%c needs -D6; it is ignored\n", *letter);
        else if (*letter == 'f' && recordDirectory == nullptr)
            fprintf(stderr, "kazane: -f needs -p; it is ignored\n");
}

// -j: a whole number of at least 1; anything else is refused with its reason.
bool ParseJobCount(const char* value) {
    char* end;
    errno = 0;
    long n = strtol(value, &end, 10);
    if (end == value || *end != 0 || errno != 0 || n < 1 || n > INT_MAX) {
        fprintf(stderr, "kazane: -j needs a number of workers of at least 1, not '%s'\n", value);
        return false;
    }
    jobCount = int(n);
    return true;
}

// -T: a whole number of threads from 1 to the most a solve can run on.
bool ParseThreadCount(const char* value) {
    char* end;
    errno = 0;
    long n = strtol(value, &end, 10);
    if (end == value || *end != 0 || errno != 0 || n < 1 || n > MATE_THREADS_MAX) {
        fprintf(stderr, "kazane: -T needs a number of threads from 1 to %d, not '%s'\n",
                MATE_THREADS_MAX, value);
        return false;
    }
    threadCount = int(n);
    return true;
}

// The value of the option at argv[*i]: attached to it (-s30) or the next argument (-s 30),
// which is then consumed. Null when there is none.
const char* OptionValue(int argc, char** argv, int* i) {
    const char* attached = argv[*i] + 2;
    if (*attached) return attached;
    if (*i + 1 >= argc) return nullptr;
    return argv[++*i];
}

}  // namespace

void PrintUsage() {
    fprintf(stderr, "Usage: kazane [options] [files(mal format)]...\nOptions:\n");
    fprintf(stderr, "  -h                        この情報を表示する\n");
    fprintf(stderr, "  -M[0|1] file(mal format)  指し手生成ベンチ(0:合法手、1:王手)\n");
    fprintf(stderr, "  -t                        中盤ルーチンで処理する\n");
    fprintf(stderr, "  -L loops                  方向を換えて処理する\n");
    fprintf(stderr, "  -s second                 最大思考時間(秒)\n");
    fprintf(stderr, "  -o logfile                ログファイルに結果を出力する\n");
    fprintf(stderr, "  -D[2|3|4]                 詰ルーチン(2:反復深化、3:証明数、4:df-pn)\n");
    fprintf(stderr, "  -B  file(mal format)      fv.bin で評価する\n");
    PrintMoreUsage();
}

void PrintMoreUsage() {
    fprintf(stderr, "  -D6                       難問向け df-pn (-s は実時間の上限)\n");
    fprintf(stderr, "  -H MiB                    -D6 の置換表の大きさ (既定 1024)\n");
    fprintf(stderr, "  -j jobs                   problems solved at once, one worker process each\n");
    fprintf(stderr, "  -F                        -D6 は最初の証明で止める (最短手順を探さない)\n");
    fprintf(stderr, "  -p dir                    -D6 の詰み手順を dir に KIF 棋譜で書く\n");
    fprintf(stderr, "  -V                        -D6 の証明木全体を参照用の生成で検証する\n");
    fprintf(stderr,
            "  -u                        画面と標準エラーを UTF-8 で書く (ログは Shift_JIS)\n");
    fprintf(stderr,
            "  -q                        局面ごとに 1 行 (問題名, 解答, 時間, 節点数) "
            "と合計だけを表示する\n");
    fprintf(stderr, "  -f                        overwrite existing -p records\n");
    fprintf(stderr, "  -T threads                threads each -D6 solve runs on (default 1)\n");
    fprintf(stderr, "  -C                        -D6 は無駄合を数えずに解く (作品の手数)\n");
    fprintf(stderr, "  -Y                        -D6 は攻方の各手で他に詰む王手 (余詰) を示す\n");
}

Command ParseOptions(int argc, char** argv) {
    Command exitCommand = {CommandKind::kExit, nullptr, argc, nullptr};
    const char* logName = nullptr;
    char idle[9] = "";  // the -D6 options given, each letter once, in the order first given
    const auto given = [&idle](char letter) {
        if (strchr(idle, letter) == nullptr) idle[strlen(idle)] = letter;
    };
    static_assert(sizeof("HFVpfTCY") <= sizeof(idle), "every -D6 option fits");
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* arg = argv[i];
        const char* attached = arg + 2;
        bool hasNext = i + 1 < argc;
        switch (arg[1]) {
            case 'B':
                if (!hasNext) break;
                ReportIdleOptions(idle);
                return {CommandKind::kEvalBenchmark, argv[i + 1], argc, logName};
            case 'M':
                if (!hasNext) break;
                ReportIdleOptions(idle);
                return {arg[2] == '1' ? CommandKind::kCheckBenchmark : CommandKind::kMoveBenchmark,
                        argv[i + 1], argc, logName};
            case 'D':
                solverSelector = *attached ? ToInt(attached) : 1;
                continue;
            case 'H': {
                const char* value = OptionValue(argc, argv, &i);
                if (value == nullptr) break;
                char* end;
                const long n = strtol(value, &end, 10);
                if (end == value || *end != 0 || n < 1) break;
                tableMebibytes = n;
                given('H');
                continue;
            }
            case 'F':
            case 'V':
            case 'f':
            case 'C':
            case 'Y':
                if (*attached) break;
                if (arg[1] == 'F') firstProofOnly = true;
                if (arg[1] == 'V') verifyProof = true;
                if (arg[1] == 'f') overwriteRecords = true;
                if (arg[1] == 'C') conventionMode = true;
                if (arg[1] == 'Y') otherMatesReport = true;
                given(arg[1]);
                continue;
            case 'u':
                if (*attached) break;
                // UTF-8 from this option on; the start-up lines before it are ASCII.
                if (!UseUtf8Console()) {
                    fprintf(stderr, "kazane: -u: this system cannot convert Shift_JIS to UTF-8\n");
                    return exitCommand;
                }
                continue;
            case 'q':
                if (*attached) break;
                quietConsole = true;
                continue;
            case 'p': {
                const char* value = OptionValue(argc, argv, &i);
                if (value == nullptr) break;
                if (!*value) break;
                recordDirectory = value;
                given('p');
                continue;
            }
            case 'L':
            case 's': {
                const char* value = OptionValue(argc, argv, &i);
                if (value == nullptr) break;
                int n = ToInt(value);
                if (arg[1] == 'L')
                    orientationCount = n < 1 || n > 4 ? 1 : n;
                else
                    timeBudgetSeconds = n < 1 ? 1 : n;
                continue;
            }
            case 'o':
                // A second -o is refused with the usage text: which log was meant is unclear.
                if (!hasNext || logName != nullptr) break;
                logName = argv[++i];
                if (ResultLogExists(logName)) return exitCommand;
                continue;
            case 't':
                fprintf(stderr, "未実装\n");
                return exitCommand;
            case 'j': {
                const char* value = OptionValue(argc, argv, &i);
                if (value == nullptr) break;
                if (!ParseJobCount(value)) return exitCommand;
                continue;
            }
            case 'T': {
                const char* value = OptionValue(argc, argv, &i);
                if (value == nullptr) break;
                if (!ParseThreadCount(value)) return exitCommand;
                given('T');
                continue;
            }
            default:
                break;
        }
        PrintUsage();
        return exitCommand;
    }
    ReportIdleOptions(idle);
    return {CommandKind::kBatch, nullptr, i, logName};
}
