// The far end of the rink as the mat view shows it: the bank, the ditch and
// the first stretch of the green. The game cuts the edge strip (rows 99-104)
// and the bank strip (rows 104-131) out of this part of every scene and lays
// them over its own plain green, so these rows are the same kind of picture in
// every scene: a bank face at rows 92-99, the ditch at 100-103 and the green
// in attribute 2 from row 104 down.
#pragma once

#include "data/scenegen/paint.h"

namespace scenegen {

enum class BankStyle { WhiteBoards, Timber, StoneWall, GrassBank };

constexpr int kBankTop = 92;     // coping of the bank
constexpr int kDitchTop = 100;   // first row under the bank face
constexpr int kGreenTop = 104;   // the green's far edge
constexpr int kBackdrop = kFoliage;  // colour at (77, 102): the zoom views' horizon

// Screen x of a rink x offset (units from the centre line) at the row of the
// mat view, using the game's widening with depth.
float rinkToScreenX(float unitsFromCentre, int row);

void farEnd(BankStyle style, int rinkNumber);

}  // namespace scenegen
