// The show names the table that drives the machine.
#include "platform/BackEnd.h"
