#pragma once
// The counters live with the print records, where every print run (the main
// window's, zqbp-batch's and batch printing's) reaches them.
#include "records/SerialCounters.h"
