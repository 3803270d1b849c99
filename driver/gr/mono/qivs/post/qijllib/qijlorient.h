// Page orientation and tray feed: for each page text, the output paper and its geometry in
// device dots, the layout and feed orientations, the rotation and the page origin.
#pragma once

struct PJLPARSER;

// Decides the working PAGEQIJL's geometry and placement.
void setPageOrientation(PJLPARSER* parser);
