// The PCX writer belongs to the tools, not to the show's layers that every test program
// links; the artkit tests compile it in here.
#include "tools/pcxwrite/PcxWrite.cpp"
