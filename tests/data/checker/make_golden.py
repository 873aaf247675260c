#!/usr/bin/env python3
"""Writes the verdo golden cases under golden/: inputs and the expected stdout, stderr and
exit status, all Shift_JIS. The expectations are worked out by hand from the checker's rules;
edit them here and run this script again (python3 make_golden.py)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden")

USAGE = "Usage: verdo 正解ファイル ログファイル\n"


def sjis(text):
    return text.encode("shift_jis") if isinstance(text, str) else text


def log(name, answer, seconds, mate, knps):
    """A result line as kazane writes it: "%s\t", the answer, "\t%lf\t%lu\t%lu\t%lf\n"."""
    return "%s\t%s\t%f\t%d\t%d\t%f\n" % (name, answer, seconds, 0, mate, knps)


def scored(key, ok, answer, seconds, nodes, mate, knps):
    return "%s\t%s\t%s\t%f\t%d\t%d\t%f\n" % (key, "○" if ok else "×", answer, seconds, nodes,
                                             mate, knps)


def summary(correct, wrong, undecided, rate, seconds, knps):
    text = "\n正解数：%d\n間違い：%d\n不明数：%d\n正解率：%6.2f%%\n総時間：%f秒\n" % (
        correct, wrong, undecided, rate, seconds)
    return text + ("%f knps\n" % knps if knps is not None else "∞ knps(思考時間=0)\n")


CASES = {}


def case(name, answers=None, log_text=None, args=None, out="", err="", status=0):
    CASES[name] = dict(answers=answers, log=log_text, args=args, out=out, err=err, status=status)


# Keys: dir/ against C:\other\, a separator in the first byte kept; the second accepted answer.
case("keys_and_second_answer",
     answers="# 回答ファイル\n"
             "dir/p001.mal\t76歩(77)　\n"
             "sub\\p002.mal\t22金打　　\t32金打　　\n"
             "/p003.mal\t13香成(15)\n"
             "p003.mal\t11飛成(21)\n",
     log_text=log("C:\\other\\p001.mal", "76歩(77)　", 0.25, 1000, 4.0) +
              log("sub/p002.mal", "32金打　　", 0.5, 2000, 4.0) +
              log("p002.mal", "12金打　　", 0.25, 500, 2.0) +
              log("/p003.mal", "13香成(15)", 0.125, 250, 2.0) +
              log("x\\p003.mal", "13香成(15)", 0.125, 250, 2.0),
     out=scored("p001.mal", True, "76歩(77)　", 0.25, 0, 1000, 4.0) +
         scored("p002.mal", True, "32金打　　", 0.5, 0, 2000, 4.0) +
         scored("p002.mal", False, "12金打　　", 0.25, 0, 500, 2.0) +
         scored("/p003.mal", True, "13香成(15)", 0.125, 0, 250, 2.0) +
         scored("p003.mal", False, "13香成(15)", 0.125, 0, 250, 2.0) +
         # 3 of 5, 1.25 s, 4000 nodes: 4000 / 1.25 / 1000 = 3.2
         summary(3, 2, 0, 60.0, 1.25, 3.2))

# The key rule is byte-wise: 表 is 0x95 0x5C in Shift_JIS, so its second byte ends a directory.
case("double_byte_key",
     answers="表.mal\t55角(44)　\n",
     log_text=log("C:\\other\\表.mal", "55角(44)　", 0.5, 500, 1.0),
     out=scored(".mal", True, "55角(44)　", 0.5, 0, 500, 1.0) + summary(1, 0, 0, 100.0, 0.5, 1.0))

# Undecided lines: 間違い = total - undecided - correct, even when an undecided answer is listed.
case("undecided",
     answers="p001.mal\t不明　　　\n"
             "p002.mal\t52金打　　\n"
             "p003.mal\t52金打　　\n"
             "p004.mal\t52金打　　\n"
             "p005.mal\t52金打　　\n",
     log_text=log("p001.mal", "不明　　　", 1.0, 150000, 150.0) +
              log("p002.mal", "不明　　　", 1.0, 150000, 150.0) +
              log("p003.mal", "不詰み　　", 0.5, 1000, 2.0) +
              log("p004.mal", "52金打　　", 0.25, 20, 0.08) +
              "p005.mal\t不明\t0.250000\t0\t30\t0.120000\n",
     out=scored("p001.mal", True, "不明　　　", 1.0, 0, 150000, 150.0) +
         scored("p002.mal", False, "不明　　　", 1.0, 0, 150000, 150.0) +
         scored("p003.mal", False, "不詰み　　", 0.5, 0, 1000, 2.0) +
         scored("p004.mal", True, "52金打　　", 0.25, 0, 20, 0.08) +
         scored("p005.mal", False, "不明", 0.25, 0, 30, 0.12) +
         # correct p001 p004, undecided p001 p002 p005: 5 - 3 - 2 = 0; 301050 nodes / 3 s
         summary(2, 0, 3, 40.0, 3.0, 100.35))

# Lines without answers: reported up to five times (comment lines count in the numbering),
# empty and tab-only lines skipped silently, one blank line after the reports.
case("no_answer_lines",
     answers="p001.mal\n"
             "# comment\n"
             "p002.mal\t52金打　　\n"
             "p003.mal\t\n"
             "\n"
             "\t\t\t\n"
             "p004.mal\n"
             "p005.mal\n"
             "p006.mal\n"
             "p007.mal\n"
             "p008.mal\n",
     log_text=log("p002.mal", "52金打　　", 0.5, 1000, 2.0),
     out=scored("p002.mal", True, "52金打　　", 0.5, 0, 1000, 2.0) +
         summary(1, 0, 0, 100.0, 0.5, 2.0),
     err="".join("Error:%d:回答なし\n" % n for n in (1, 4, 7, 8, 9)) + "\n")

# A log line naming a problem without answers ends the run: no summary, status 1.
case("unknown_problem",
     answers="p002.mal\t52金打　　\np001.mal\n",
     log_text=log("p002.mal", "52金打　　", 0.5, 1000, 2.0) +
              log("C:\\probs\\p001.mal", "52金打　　", 0.5, 1000, 2.0) +
              log("p002.mal", "52金打　　", 0.5, 1000, 2.0),
     out=scored("p002.mal", True, "52金打　　", 0.5, 0, 1000, 2.0),
     err="Error:2:回答なし\n\n"
         "Error:2:p001.mal の回答なし\n         ⇒回答ファイルを更新してください\n",
     status=1)

many = "\t".join("a%d" % n for n in range(1, 99))
case("answers_98",
     answers="p001.mal\t" + many + "\n",
     log_text="p001.mal\ta98\t0.1\t0\t10\t0.1\n",
     out=scored("p001.mal", True, "a98", 0.1, 0, 10, 0.1) + summary(1, 0, 0, 100.0, 0.1, 0.1))

case("answers_99",
     answers="p000.mal\tb1\n# comment\np001.mal\t" + many + "\ta99\n",
     log_text=log("p000.mal", "b1", 0.5, 10, 0.02),
     err="Error:3:回答が多すぎる\n", status=1)

case("only_comments",
     answers="p001.mal\t52金打　　\n",
     log_text="# kazane\n#p001.mal\t52金打　　\t0.500000\t0\t1000\t2.000000\n",
     out="検証結果なし！！\n")

case("empty_files", answers="", log_text="", out="検証結果なし！！\n")

# Times summing to 0, CR LF line ends.
case("zero_time",
     answers="p001.mal\t52金打　　\r\n",
     log_text="p001.mal\t52金打　　\t0.000000\t0\t0\t0.000000\r\n"
              "p001.mal\t42金打　　\t0.000000\t0\t0\t0.000000\r\n",
     out=scored("p001.mal", True, "52金打　　", 0, 0, 0, 0) +
         scored("p001.mal", False, "42金打　　", 0, 0, 0, 0) +
         summary(1, 1, 0, 50.0, 0.0, None))

# Every malformed-line message in field order; runs of tabs; malformed lines count nowhere.
case("malformed_lines",
     answers="p001.mal\t52金打　　\n",
     log_text="p001.mal\t52金打　　\t0.5\t0\t1000\t2.0\n"
              "\n"
              "p001.mal\n"
              "p001.mal\t52金打　　\n"
              "p001.mal\t52金打　　\t0.5\n"
              "p001.mal\t52金打　　\t0.5\tabc\t1000\t2.0\n"
              "p001.mal\t52金打　　\t0.5\t0\n"
              "p001.mal\t52金打　　\t0.5\t0\t-5\t2.0\n"
              "p001.mal\t52金打　　\t0.5\t0\t1000\n"
              "\t\tp001.mal\t\t52金打　　\t\t0.25\t\t7x\t\t12\t\t9.5\textra\n"
              "p001.mal\t52金打　　\tabc\t0\t1000\tzz\n"
              "\t\t\t\n"
              "p001.mal\t52金打　　\t0.5\t 5\t1000\t2.0\n",
     out=scored("p001.mal", True, "52金打　　", 0.5, 0, 1000, 2.0) +
         scored("p001.mal", True, "52金打　　", 0.25, 7, 12, 9.5) +
         scored("p001.mal", True, "52金打　　", 0.0, 0, 1000, 0.0) +
         # 2019 nodes / 0.75 s
         summary(3, 0, 0, 100.0, 0.75, 2.692),
     err="Error!:2\n"
         "Error:3:ログファイルに回答がない\nError!:3\n"
         "Error:4:ログファイルに思考時間がない\nError!:4\n"
         "Error:5:ログファイルに通常探索ノード数がない\nError!:5\n"
         "Error:6:通常探索ノード数が数字でない\nError!:6\n"
         "Error:7:ログファイルに詰探索ノード数がない\nError!:7\n"
         "Error:8:詰探索ノード数が数字でない\nError!:8\n"
         "Error:9:ログファイルに knps がない\nError!:9\n"
         "Error!:12\n"
         "Error:13:通常探索ノード数が数字でない\nError!:13\n")

# Lines longer than 510 bytes are read in 511-byte pieces, each a numbered line of its own.
head = "p001.mal\t52金打　　\t"                       # 20 bytes
log_head = log("p001.mal", "52金打　　", 0.5, 1000, 2.0)[:-1] + "\t"  # 45 bytes
case("long_lines",
     answers=head + "y" * 600 + "\n"            # pieces: 20 + 491 y, then 109 y
             "p003.mal\t" + "z" * 501 + "\n"    # 510 bytes: one piece
             "p005.mal\t" + "w" * 502 + "\n"    # 511 bytes: the line end is a piece alone
             "p006.mal\n"
             "p002.mal\t34歩(35)　\n",
     log_text=log_head + "x" * 700 + "\n"       # 511 bytes scored, then 234 x
              "p001.mal\t" + "y" * 491 + "\t1\t0\t1\t1\n" +
              log("p002.mal", "34歩(35)　", 0.5, 1000, 2.0),
     out=scored("p001.mal", True, "52金打　　", 0.5, 0, 1000, 2.0) +
         scored("p001.mal", True, "y" * 491, 1.0, 0, 1, 1.0) +
         scored("p002.mal", True, "34歩(35)　", 0.5, 0, 1000, 2.0) +
         # 2001 nodes / 2 s
         summary(3, 0, 0, 100.0, 2.0, 1.0005),
     err="Error:2:回答なし\nError:6:回答なし\n\n"
         "Error:2:ログファイルに回答がない\nError!:2\n")

# Binary bytes: NUL ends a line's text; numbers out of range are held, not wrapped.
case("binary_junk",
     answers="p001.mal\t52金打　　\n",
     log_text=b"\x00\xff\xfe\tjunk\n"
              b"\xff\xfe\x01\x02\n"
              b"p001.mal\t\x00\t1\t1\t1\t1\n"
              b"p001.mal\t\xff\xff\t1e400\t99999999999\t4294967296\tnan\n"
              b"\r\r\n",
     out=b"p001.mal\t" + sjis("×\t") + b"\xff\xff\tinf\t4294967295\t4294967295\tnan\n" +
         sjis("\n正解数：0\n間違い：1\n不明数：0\n正解率：  0.00%\n総時間：inf秒\n0.000000 knps\n"),
     err="Error!:1\nError:2:ログファイルに回答がない\nError!:2\n"
         "Error:3:ログファイルに回答がない\nError!:3\nError!:5\n")

case("unreadable_answer_file", args=["missing.txt", "log.txt"],
     log_text=log("p001.mal", "52金打　　", 0.5, 1000, 2.0),
     err="missing.txt: No such file or directory\n", status=1)

case("unreadable_log_file", args=["answers.txt", "missing.txt"],
     answers="p001.mal\t52金打　　\n", err="missing.txt: No such file or directory\n")

# A directory opens but cannot be read: reported like a file that cannot be opened.
case("answer_file_is_directory", args=[".", "log.txt"],
     log_text=log("p001.mal", "52金打　　", 0.5, 1000, 2.0),
     err=".: Is a directory\n", status=1)

case("log_file_is_directory", args=["answers.txt", "."],
     answers="p001.mal\t52金打　　\n", err=".: Is a directory\n")

case("usage_no_arguments", args=[], err=USAGE, status=1)
case("usage_one_argument", args=["answers.txt"], answers="p001.mal\t52金打　　\n", err=USAGE,
     status=1)

# A log as kazane writes it (list-file names, -L 4 for the first problem) scored against the
# yo_jissen answer file of the problem corpus (golden/kazane_log/answers.txt, a verbatim copy
# that this script leaves alone).
case("kazane_log",
     log_text=log("mal/yo_jissen/yo-1-1172.mal", "52金打　　", 0.03125, 1520, 48.64) +
              log("mal/yo_jissen/yo-1-1172.mal", "52金打　　", 0.0625, 3004, 48.064) +
              log("mal/yo_jissen/yo-1-1172.mal", "41金打　　", 0.03125, 1498, 47.936) +
              log("mal/yo_jissen/yo-1-1172.mal", "52金打　　", 0.125, 6010, 48.08) +
              log("mal/yo_jissen/yo-1-1340.mal", "32全(33)　", 0.25, 12000, 48.0) +
              log("mal/yo_jissen/yo-1-1061.mal", "62角成(84)", 0.5, 24000, 48.0) +
              log("mal/yo_jissen/yo-1-1385.mal", "55龍(52)　", 0.25, 11000, 44.0) +
              log("C:\\tsume\\yo_jissen\\yo-1-1348.mal", "不明　　　", 2.0, 150000, 75.0) +
              log("C:\\tsume\\yo_jissen\\yo-1-1255.mal", "不詰み　　", 0.75, 33000, 44.0),
     out=scored("yo-1-1172.mal", True, "52金打　　", 0.03125, 0, 1520, 48.64) +
         scored("yo-1-1172.mal", True, "52金打　　", 0.0625, 0, 3004, 48.064) +
         scored("yo-1-1172.mal", True, "41金打　　", 0.03125, 0, 1498, 47.936) +
         scored("yo-1-1172.mal", True, "52金打　　", 0.125, 0, 6010, 48.08) +
         scored("yo-1-1340.mal", True, "32全(33)　", 0.25, 0, 12000, 48.0) +
         scored("yo-1-1061.mal", True, "62角成(84)", 0.5, 0, 24000, 48.0) +
         scored("yo-1-1385.mal", False, "55龍(52)　", 0.25, 0, 11000, 44.0) +
         scored("yo-1-1348.mal", False, "不明　　　", 2.0, 0, 150000, 75.0) +
         scored("yo-1-1255.mal", False, "不詰み　　", 0.75, 0, 33000, 44.0) +
         # 6 correct of 9, 1 undecided; 4.0 s; 242032 nodes: 60508 nodes/s
         summary(6, 2, 1, 66.67, 4.0, 60.508))


def write(path, data):
    with open(path, "wb") as f:
        f.write(sjis(data))


def main():
    for name, c in CASES.items():
        d = os.path.join(GOLDEN, name)
        os.makedirs(d, exist_ok=True)
        if c["answers"] is not None:
            write(os.path.join(d, "answers.txt"), c["answers"])
        if c["log"] is not None:
            write(os.path.join(d, "log.txt"), c["log"])
        if c["args"] is not None:
            write(os.path.join(d, "args"), "".join(a + "\n" for a in c["args"]))
        write(os.path.join(d, "expected_stdout"), c["out"])
        write(os.path.join(d, "expected_stderr"), c["err"])
        write(os.path.join(d, "expected_status"), "%d\n" % c["status"])


if __name__ == "__main__":
    main()
