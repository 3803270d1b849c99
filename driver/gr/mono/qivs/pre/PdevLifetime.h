// Making and releasing a PDEV and the objects it owns.
#pragma once

#include "driver/gr/mono/qivs/pre/Pdev.h"

// A zeroed PDEV with both tags on a heap of its own; raises "Bad Create : heap.\n" or
// "Bad Allocation : pdev.\n".
PDEV* createPdev();
// The caller's DEVMODE into a 4840-byte copy on the PDEV's heap: cut to 4840 bytes, or
// zero-filled behind a shorter one.
void copyDevmode(PDEV& pdev, const DEVMODEW* devmode);
// Destroys what the PDEV owns, then the PDEV and its heap. A failure on the way still frees
// the DEVMODE copy, the PDEV and the heap.
void destroyPdev(PDEV* pdev);
