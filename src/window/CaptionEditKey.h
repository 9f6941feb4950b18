#pragma once

class QAbstractItemView;

// F2 in a list whose captions can be edited opens the caption of the current row, whichever of the row's cells the
// user clicked last (the address and the size are not editable, and a whole row is selected at a time).
void EditCaptionOnF2(QAbstractItemView* view);
