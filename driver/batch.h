// Solving the problem arguments (file names, or one list file written "@name").
#ifndef KAZANE_DRIVER_BATCH_H
#define KAZANE_DRIVER_BATCH_H

void SolveBatch(int argc, char** argv);

#endif  // KAZANE_DRIVER_BATCH_H
