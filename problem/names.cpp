// The tables are written as byte escapes so that the reader builds the same
// under compilers that cannot encode Shift_JIS literals (the fuzz build).
#include "problem/names.h"

const MalWord kMalPieceNames[17] = {
    {"\x81\x45", 2, 0},   // ・
    {"\x95\xe0", 2, 1},   // 歩
    {"\x8d\x81", 2, 2},   // 香
    {"\x8c\x6a", 2, 3},   // 桂
    {"\x8b\xe2", 2, 4},   // 銀
    {"\x8b\xe0", 2, 5},   // 金
    {"\x8a\x70", 2, 6},   // 角
    {"\x94\xf2", 2, 7},   // 飛
    {"\x8b\xca", 2, 8},   // 玉
    {"\x82\xc6", 2, 9},   // と
    {"\x88\xc7", 2, 10},  // 杏
    {"\x8c\x5c", 2, 11},  // 圭
    {"\x91\x53", 2, 12},  // 全
    {"\x94\x6e", 2, 14},  // 馬
    {"\x97\xb4", 2, 15},  // 龍
    {"\x89\xa4", 2, 8},   // 王
    {"\x97\xb3", 2, 15},  // 竜
};

const MalWord kMalCountWords[29] = {
    {"\x8f\x5c\x94\xaa", 4, 18},  // 十八
    {"\x8f\x5c\x8e\xb5", 4, 17},  // 十七
    {"\x8f\x5c\x98\x5a", 4, 16},  // 十六
    {"\x8f\x5c\x8c\xdc", 4, 15},  // 十五
    {"\x8f\x5c\x8e\x6c", 4, 14},  // 十四
    {"\x8f\x5c\x8e\x4f", 4, 13},  // 十三
    {"\x8f\x5c\x93\xf1", 4, 12},  // 十二
    {"\x8f\x5c\x88\xea", 4, 11},  // 十一
    {"\x8f\x5c", 2, 10},          // 十
    {"\x8b\xe3", 2, 9},           // 九
    {"\x94\xaa", 2, 8},           // 八
    {"\x8e\xb5", 2, 7},           // 七
    {"\x98\x5a", 2, 6},           // 六
    {"\x8c\xdc", 2, 5},           // 五
    {"\x8e\x6c", 2, 4},           // 四
    {"\x8e\x4f", 2, 3},           // 三
    {"\x93\xf1", 2, 2},           // 二
    {"\x88\xea", 2, 1},           // 一
    {"\x82\x58", 2, 9},           // ９
    {"\x82\x57", 2, 8},           // ８
    {"\x82\x56", 2, 7},           // ７
    {"\x82\x55", 2, 6},           // ６
    {"\x82\x54", 2, 5},           // ５
    {"\x82\x53", 2, 4},           // ４
    {"\x82\x52", 2, 3},           // ３
    {"\x82\x51", 2, 2},           // ２
    {"\x82\x50", 2, 1},           // １
    {"\x82\x4f", 2, 0},           // ０
    {"\x81\x40", 2, 1},           // full-width space: one piece
};

const char kMalHandMark[] = "\x8e\x9d\x8b\xee\x81\x46";  // 持駒：
const int kMalHandMarkLen = 6;
const char kMalWideSpace[] = "\x81\x40";
const int kMalWideSpaceLen = 2;
