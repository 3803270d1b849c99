// The page geometry of the PDEV's DEVMODE from the paper database.
#pragma once

#include "driver/gr/mono/qivs/pre/Pdev.h"

// Every failure is swallowed: the geometry then keeps its previous values.
void lookUpPaperGeometry(PDEV* pdev);
// Landscape: widths and heights swapped, and the offset's x and y.
void turnToLandscape(PaperGeometry& g);
