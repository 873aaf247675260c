// The -p records: the KIF record of each solved problem, in a folder of its own.
#ifndef KAZANE_DRIVER_SOLUTION_SOLUTION_RECORD_H
#define KAZANE_DRIVER_SOLUTION_SOLUTION_RECORD_H

#include "board/shogi.h"
#include "kif_record.h"

// Before the run: creates the folder dir if it is missing and makes sure that files can be
// created in it; reports on standard error and gives false when not.
bool PrepareRecordDirectory(const char* dir);

// The KIF record of the mate into dir, named after the problem as KifRecordPath says
// ("name:N", the position on line N of a list, gives "name-N.kif"), its folders made as needed.
// start and side are the problem as read; the line of length moves is mapped back from the
// orientation. A record already there is replaced only with replace (-f). A record that cannot
// be written is reported on standard error; false then, and for a null dir.
bool WriteSolutionRecord(const char* dir, bool replace, const char* problemName,
                         const Board& start, int side, const Te* line, int length,
                         int orientation);

// The same with the line's variations (-Y) and, with convention (-C), a line that ends in a mate
// once futile interpositions are not counted (WriteKifRecordWithVariations).
bool WriteSolutionRecordWithVariations(const char* dir, bool replace, const char* problemName,
                                       const Board& start, int side, const Te* line, int length,
                                       int orientation, bool convention,
                                       const KifVariation* variations, int count);

#endif  // KAZANE_DRIVER_SOLUTION_SOLUTION_RECORD_H
