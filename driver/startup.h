// Start-up of kazane: the banner lines and the one-time initialisation.
#ifndef KAZANE_DRIVER_STARTUP_H
#define KAZANE_DRIVER_STARTUP_H

void PrintStartupLines();
// Fills the key table and loads fv.bin, once per process however often it is called.
void InitTables();
// The standard initial position with empty hands.
void InitialPosition(unsigned char cells[81], int hands[24]);
// Runs kazane on its command line and gives the exit status.
int KazaneMain(int argc, char** argv);

#endif  // KAZANE_DRIVER_STARTUP_H
